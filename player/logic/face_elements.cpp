// The hit test over the element rectangles of face_layout.h.
#include "player/logic/face_elements.h"

#include "player/logic/face_layout.h"

namespace tavro::player {

Element hitTest(std::int32_t x, std::int32_t y) {
  using namespace layout;
  // The rectangles do not overlap, so each match simply replaces the result so far.
  Element hit = Element::None;
  for (const ElementRect& r : kElementsBeforeSplit) {
    if (r.rect.contains(x, y)) hit = r.element;
  }
  if (kSplitButton.contains(x, y)) {
    hit = (x - kSplitButton.x < y - kSplitButton.y) ? Element::Previous : Element::Next;
  }
  for (const ElementRect& r : kElementsAfterSplit) {
    if (r.rect.contains(x, y)) hit = r.element;
  }
  return hit;
}

}  // namespace tavro::player
