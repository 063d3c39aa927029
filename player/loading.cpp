// Track loading.
#include "player/td.h"

void LoadTrack(const QString&) {}  // TODO(playback)
void TD::LoadBClick() {}
