// The tests' window into the face's display line: its text and the marquee's place, set
// where a case draws a given text and read where it asserts what a tick left. Only tests
// include this header.
#pragma once

#include "player/display_line.h"

namespace tavro::testing {

class DisplayLineProbe {
 public:
  explicit DisplayLineProbe(player::DisplayLine& line) : l_(line) {}

  QString& text() const { return l_.text_; }
  std::uint16_t& offset() const { return l_.offset_; }
  std::uint16_t& delay() const { return l_.delay_; }

 private:
  player::DisplayLine& l_;
};

}  // namespace tavro::testing
