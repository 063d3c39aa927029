// The face compositor.
#include "player/td.h"

void TD::FormPaint() {}  // TODO(face)
