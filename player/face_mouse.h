// The mouse over the face: the button and the element of the last press, the element
// held until the release; the last point the mouse was seen at, whose element the face
// shows pressed while it is the pressed one; and the wheel's turn over the face or the
// level strip short of a whole notch. The face's mouse handlers (face_mouse.cpp) and the
// wheel's (drop_and_keys.cpp) move it; the compositor reads it.
#pragma once

#include <cstdint>

#include "player/logic/face_elements.h"
#include "player/logic/keys_and_wheel.h"
#include "player/mouse_button.h"

namespace tavro::testing {
class FaceMouseProbe;
}

namespace tavro::player {

class FaceMouse {
 public:
  MouseButton button() const { return button_; }
  Element pressed() const { return pressed_; }
  std::uint16_t x() const { return x_; }
  std::uint16_t y() const { return y_; }

  // A press of `button` at a face pixel: its element is held until the release.
  void press(MouseButton button, int x, int y) {
    button_ = button;
    pressed_ = hitTest(x, y);
  }
  // The mouse seen at a face pixel.
  void moveTo(int x, int y) {
    x_ = static_cast<std::uint16_t>(x);
    y_ = static_cast<std::uint16_t>(y);
  }
  // The press is over: no element is held.
  void release() { pressed_ = Element::None; }

  // Whole notches of the wheel turned by `delta` (eighths of a degree, as Qt gives them),
  // what is short of a notch kept for the next turn.
  int turnWheel(int delta) {
    const WheelTurn turn = wheelTurn(wheelRemainder_, delta);
    wheelRemainder_ = turn.remainder;
    return turn.notches;
  }

 private:
  friend class tavro::testing::FaceMouseProbe;

  MouseButton button_ = MouseButton::Left;  // button of the last press
  Element pressed_ = Element::None;         // element under the last press until the release
  std::uint16_t x_ = 0;                     // last mouse x over the face
  std::uint16_t y_ = 0;                     // last mouse y over the face
  int wheelRemainder_ = 0;                  // a wheel's turn short of a whole notch
};

}  // namespace tavro::player
