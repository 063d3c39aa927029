// The level meter strip and its colour commands.
#include "player/td.h"

void BuildLevelBars() {  // TODO(face)
  D->S.BrightBars = QImage(19, 52, QImage::Format_RGB32);
  D->S.BrightBars.fill(Qt::black);
  D->S.DarkBars = D->S.BrightBars.copy();
}
void TD::PBPaint() {}
void TD::FondoNeggr(QAction*) {}
void TD::ColordeAltonivel1Click() {}
void TD::ColordeBajonivel1Click() {}
void TD::Predeterminado1Click() {}
