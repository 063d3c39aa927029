// The tests' window into the level strip's panel: the peaks the meter shows, set where a
// case paints a meter of given heights, and the drag's anchor, set where a case drags
// the window and read where it asserts what a press or a release left. Only tests include
// this header.
#pragma once

#include "player/level_strip.h"

namespace tavro::testing {

class LevelStripPanelProbe {
 public:
  explicit LevelStripPanelProbe(player::LevelStripPanel& panel) : p_(panel) {}

  player::Levels& levels() const { return p_.levels_; }
  std::int32_t& dragAnchorX() const { return p_.dragAnchorX_; }
  std::int32_t& dragAnchorY() const { return p_.dragAnchorY_; }

 private:
  player::LevelStripPanel& p_;
};

}  // namespace tavro::testing
