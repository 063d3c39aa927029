// Transport commands.
#include "player/td.h"

void TD::PlayBClick() {}  // TODO(playback)
void TD::PauseBClick() {}
void TD::StopBClick() {}
void TD::N1Click() {}
void TD::N5Click() {}
void TD::Loop1Click() {}
