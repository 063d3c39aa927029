// The 25 ms refresh tick.
#include "player/td.h"

QString PadNumber3(int value) { return QString::number(value).rightJustified(3, u'0'); }  // TODO(face)
void TD::FastTTimer() {}
