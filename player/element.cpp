// The face's element map: the hit rectangles of the pictures on the face that the mouse
// acts on, and the hit test over them.
#include "player/element.h"

namespace tavro::player {
namespace {

// A hit rectangle in face pixels, both ends included.
struct HitRect {
  Element element;
  std::int32_t left, top, right, bottom;

  constexpr bool Contains(std::int32_t x, std::int32_t y) const {
    return x >= left && x <= right && y >= top && y <= bottom;
  }
};

// The split button's square: its diagonal from the top-left corner parts the previous
// half (strictly below it) from the next half (on it and above it).
constexpr HitRect kSplitButton{elNone, 109, 3, 132, 25};

// In the order of the test; the split button is tested between elStop and elLoad.
constexpr HitRect kBeforeSplit[] = {
    {elVolume, 25, 4, 28, 53}, {elSeek, 34, 40, 133, 54}, {elPlayList, 121, 27, 133, 38},
    {elPlay, 34, 3, 56, 25},   {elPause, 59, 3, 81, 25},  {elStop, 84, 3, 106, 25},
};
constexpr HitRect kAfterSplit[] = {
    {elLoad, 108, 27, 119, 38},
    {elLoop, 95, 27, 106, 38},
    {elExpand, 82, 27, 93, 38},
};

}  // namespace

Element HitTest(std::int32_t x, std::int32_t y) {
  // The rectangles do not overlap, so each match simply replaces the result so far.
  Element hit = elNone;
  for (const HitRect& r : kBeforeSplit) {
    if (r.Contains(x, y)) hit = r.element;
  }
  if (kSplitButton.Contains(x, y)) {
    hit = (x - kSplitButton.left < y - kSplitButton.top) ? elPrev : elNext;
  }
  for (const HitRect& r : kAfterSplit) {
    if (r.Contains(x, y)) hit = r.element;
  }
  return hit;
}

}  // namespace tavro::player
