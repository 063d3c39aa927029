// Face elements: the codes of the pictures on the face that the mouse acts on, and the
// hit test that maps a face point to one of them.
#pragma once

#include <cstdint>

namespace tavro::player {

using Element = std::uint8_t;

constexpr Element elNone = 0;
constexpr Element elVolume = 1;
constexpr Element elSeek = 2;
constexpr Element elPlayList = 3;
constexpr Element elPlay = 4;
constexpr Element elPause = 5;
constexpr Element elStop = 6;
constexpr Element elPrev = 7;
constexpr Element elNext = 8;
constexpr Element elLoad = 9;
constexpr Element elLoop = 10;
constexpr Element elExpand = 11;

// The element under face point (x, y); elNone outside every element.
Element HitTest(std::int32_t x, std::int32_t y);

}  // namespace tavro::player
