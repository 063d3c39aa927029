// The face's display line: at most 9 characters, the title scrolling through it as a
// marquee, a module's order and row standing in its place while a module plays, or a word
// of the player's ("Cargando"). It owns the marquee's place and the text last made of a
// module's place (a row lasts several ticks).
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "audio/layer.h"

namespace tavro::testing {
class DisplayLineProbe;
}

namespace tavro::player {

class DisplayLine {
 public:
  const QString& text() const { return text_; }
  // Ticks since the marquee's last step.
  std::uint16_t delay() const { return delay_; }

  // One tick of the marquee through `title`.
  void step(const QString& title);
  // A module's place in the layer's encoding shown in the title's stead.
  void showModulePlace(DWORD place);
  // Brings the line to where `ticks` more ticks with nothing playing would have left it:
  // the marquee is all that moves then, and under a module's place (`module`) it moves
  // unseen.
  void catchUp(const QString& title, bool module, std::int64_t ticks);
  // A load begins: the line says `word` and the title will scroll from its start.
  void showLoading(const QString& word);
  // A track taken from the list's queue: its title scrolls from its start.
  void restart();

 private:
  friend class tavro::testing::DisplayLineProbe;

  QString text_;
  std::uint16_t offset_ = 0;  // start of the 9-character window into the padded title
  std::uint16_t delay_ = 0;   // ticks since the last scroll step
  std::optional<DWORD> shownPlace_;
  QString shownPlaceText_;
};

}  // namespace tavro::player
