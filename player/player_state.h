// The run-time state of the player, in one place: the main window owns one PlayerState
// and hands it to nothing but its own handlers (and the tests' probe).
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "player/logic/face_elements.h"
#include "player/mouse_button.h"
#include "util/settings.h"

namespace tavro::player {

struct PlayerState {
  std::int32_t dragAnchorX = 0;  // x of the left press in the level strip; 0: no drag
  std::int32_t dragAnchorY = 0;  // y of that press
  std::uint8_t levelRight = 0;   // right peak 0..128
  std::uint8_t levelLeft = 0;    // left peak 0..128
};

}  // namespace tavro::player
