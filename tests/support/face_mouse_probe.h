// The tests' window into the face's mouse: the pressed element and the last point, set
// where a case draws a face with a button held or the mouse over it, and read where it
// asserts what a press, a move or a release left. Only tests include this header.
#pragma once

#include "player/face_mouse.h"

namespace tavro::testing {

class FaceMouseProbe {
 public:
  explicit FaceMouseProbe(player::FaceMouse& mouse) : m_(mouse) {}

  player::MouseButton& button() const { return m_.button_; }
  player::Element& pressed() const { return m_.pressed_; }
  std::uint16_t& x() const { return m_.x_; }
  std::uint16_t& y() const { return m_.y_; }

 private:
  player::FaceMouse& m_;
};

}  // namespace tavro::testing
