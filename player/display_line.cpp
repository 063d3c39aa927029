// The face's display line (see display_line.h).
#include "player/display_line.h"

#include "player/logic/face_logic.h"
#include "player/logic/marquee.h"

namespace tavro::player {

void DisplayLine::step(const QString& title) { marqueeTick(title, offset_, delay_, text_); }

void DisplayLine::showModulePlace(DWORD place) {
  if (shownPlace_ != place) {
    shownPlace_ = place;
    shownPlaceText_ = modulePositionText(place);
  }
  text_ = shownPlaceText_;
}

void DisplayLine::catchUp(const QString& title, bool module, std::int64_t ticks) {
  const int chars = charCount(title);
  if (ticks <= 0 || chars <= kLongestStillTitle) return;
  // Whole periods change nothing once the first ticks have brought the marquee onto its
  // cycle.
  const std::int64_t period = marqueePeriod(chars);
  if (ticks > period) ticks = period + ticks % period;
  const QString shown = text_;
  for (std::int64_t t = 0; t < ticks; ++t) marqueeTick(title, offset_, delay_, text_);
  if (module) text_ = shown;
}

void DisplayLine::showLoading(const QString& word) {
  text_ = word;
  offset_ = 0;
}

void DisplayLine::restart() {
  offset_ = 0;
  delay_ = 0;
}

}  // namespace tavro::player
