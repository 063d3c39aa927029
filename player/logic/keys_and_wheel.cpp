// The face's keys and the wheel's volume steps.
#include "player/logic/keys_and_wheel.h"

#include <algorithm>

namespace tavro::player {
namespace {

struct KeyEntry {
  Qt::Key key;
  KeyCommand command;
};

constexpr KeyEntry kKeys[] = {
    {Qt::Key_Space, KeyCommand::PlayPause}, {Qt::Key_S, KeyCommand::Stop},
    {Qt::Key_Left, KeyCommand::Previous},   {Qt::Key_Right, KeyCommand::Next},
    {Qt::Key_Up, KeyCommand::VolumeUp},     {Qt::Key_Down, KeyCommand::VolumeDown},
    {Qt::Key_L, KeyCommand::Loop},          {Qt::Key_O, KeyCommand::Load},
    {Qt::Key_Escape, KeyCommand::Collapse},
};

}  // namespace

std::optional<KeyCommand> keyCommand(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
  // Shift is not in this mask, so Shift+S still gives Stop.
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return std::nullopt;
  for (const KeyEntry& e : kKeys) {
    if (e.key != key) continue;
    const bool volume = e.command == KeyCommand::VolumeUp || e.command == KeyCommand::VolumeDown;
    // Without this a held Space would toggle between play and pause at the repeat rate.
    if (autoRepeat && !volume) return std::nullopt;
    return e.command;
  }
  return std::nullopt;
}

std::uint16_t steppedVolume(std::uint16_t volume, int steps) {
  // The sum is taken in int: volume 3 one step down is -2, which clamps to 0 instead of wrapping
  // to a large 16-bit value.
  return static_cast<std::uint16_t>(std::clamp(int(volume) + steps * kVolumeStep, 0, 100));
}

WheelTurn wheelTurn(int remainder, int delta) {
  // With 100 left over, a delta of 50 makes 150: one notch, and 30 to pass in next time. A delta
  // of -50 then makes -20: no notch yet, and -20 is carried.
  const int total = remainder + delta;
  // Division truncates toward zero, so a turn back first undoes what was left over.
  return {total / kWheelNotch, total % kWheelNotch};
}

}  // namespace tavro::player
