// The face's element map: the hit rectangles of the pictures on the face that the mouse
// acts on, and the hit test over them.
#include "player/logic/face_elements.h"

namespace tavro::player {
namespace {

// A hit rectangle in face pixels, both ends included.
struct HitRect {
  Element element;
  std::int32_t left, top, right, bottom;

  constexpr bool contains(std::int32_t x, std::int32_t y) const {
    return x >= left && x <= right && y >= top && y <= bottom;
  }
};

// The split button's square: its diagonal from the top-left corner parts the previous
// half (strictly below it) from the next half (on it and above it).
constexpr HitRect kSplitButton{Element::None, 109, 3, 132, 25};

// In the order of the test; the split button is tested between Element::Stop and Element::Load.
constexpr HitRect kBeforeSplit[] = {
    {Element::Volume, 25, 4, 28, 53}, {Element::Seek, 34, 40, 133, 54}, {Element::PlayList, 121, 27, 133, 38},
    {Element::Play, 34, 3, 56, 25},   {Element::Pause, 59, 3, 81, 25},  {Element::Stop, 84, 3, 106, 25},
};
constexpr HitRect kAfterSplit[] = {
    {Element::Load, 108, 27, 119, 38},
    {Element::Loop, 95, 27, 106, 38},
    {Element::Expand, 82, 27, 93, 38},
};

}  // namespace

Element hitTest(std::int32_t x, std::int32_t y) {
  // The rectangles do not overlap, so each match simply replaces the result so far.
  Element hit = Element::None;
  for (const HitRect& r : kBeforeSplit) {
    if (r.contains(x, y)) hit = r.element;
  }
  if (kSplitButton.contains(x, y)) {
    hit = (x - kSplitButton.left < y - kSplitButton.top) ? Element::Previous : Element::Next;
  }
  for (const HitRect& r : kAfterSplit) {
    if (r.contains(x, y)) hit = r.element;
  }
  return hit;
}

}  // namespace tavro::player
