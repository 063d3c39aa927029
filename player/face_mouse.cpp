// Mouse control of the face.
#include "player/td.h"

void TD::FormMouseDown(std::uint8_t, int, int) {}  // TODO(playback)
void TD::FormMouseMove(int, int) {}
void TD::FormMouseUp(std::uint8_t, int, int) {}
void TD::HeightToggle() {}
