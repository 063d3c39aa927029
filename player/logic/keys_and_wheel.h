// The face's keys and the mouse wheel: which command a key gives, and how the wheel and
// the volume keys step the volume. Pure functions a test calls without a window.
#pragma once

#include <Qt>
#include <cstdint>
#include <optional>

namespace tavro::player {

enum class KeyCommand { PlayPause, Stop, Previous, Next, VolumeUp, VolumeDown, Loop, Load, Collapse };

// The command of `key` pressed on the face: none for other keys, for a key held with
// Ctrl, Alt or Meta (another program's shortcut), or for a key's auto-repeat except on
// the volume keys, which step on while held.
std::optional<KeyCommand> keyCommand(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat);

// The volume steps of 0..100 that one wheel notch or one volume key gives.
inline constexpr int kVolumeStep = 5;
// `volume` moved by `steps` volume steps (up when positive), kept inside 0..100.
std::uint16_t steppedVolume(std::uint16_t volume, int steps);

// A wheel reports its turn in eighths of a degree, 120 to a notch; a fine-grained wheel
// or a touchpad sends a notch in several parts.
inline constexpr int kWheelNotch = 120;
struct WheelTurn {
  int notches;    // whole notches turned, up when positive
  int remainder;  // what is left over toward the next notch
};
// The whole notches of `remainder` (left from the turns before) plus `delta`.
WheelTurn wheelTurn(int remainder, int delta);

}  // namespace tavro::player
