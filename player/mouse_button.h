// The mouse buttons as the player's handlers tell them apart, and the one mapping from
// Qt's buttons: anything but the right and middle buttons counts as the left one.
#pragma once

#include <Qt>
#include <cstdint>

namespace tavro::player {

enum class MouseButton : std::uint8_t { Left, Right, Middle };

constexpr MouseButton mouseButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton:
      return MouseButton::Right;
    case Qt::MiddleButton:
      return MouseButton::Middle;
    default:
      return MouseButton::Left;
  }
}

}  // namespace tavro::player
