// Face elements: the codes of the pictures on the face that the mouse acts on, and the
// hit test that maps a face point to one of them.
#pragma once

#include <cstdint>

namespace tavro::player {

enum class Element : std::uint8_t {
  None,
  Volume,
  Seek,
  PlayList,
  Play,
  Pause,
  Stop,
  Previous,
  Next,
  Load,
  Loop,
  Expand,
};

// The element under face point (x, y); Element::None outside every element.
Element hitTest(std::int32_t x, std::int32_t y);

}  // namespace tavro::player
