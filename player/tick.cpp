// The 25 ms refresh tick: samples the level, moves the window while it is dragged by the
// level strip, advances the marquee or shows the module position, reads the position and
// repaints the level strip and the face.
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "audio/layer.h"
#include "player/face_logic.h"
#include "player/td.h"

using namespace tavro::player;

QString PadNumber3(int value) { return QString::number(value).rightJustified(3, u'0'); }

void TD::FastTTimer() {
  const Levels levels = SplitLevel(BASS_ChannelGetLevel(S.MusicHandle + S.StreamHandle));
  S.LevelRight = levels.right;
  S.LevelLeft = levels.left;
  PBPaint();

  if (S.DragAnchorX != 0) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    move(DragTarget(QCursor::pos(), S.DragAnchorX, S.DragAnchorY, screen, size()));
  }

  MarqueeTick(S.TrackTitle, S.MarqueeOffset, S.MarqueeDelay, S.DisplayText);

  // At most one handle is non-zero; both tests are made.
  if (S.StreamHandle != 0) S.PositionValue = StreamPositionValue(BASS_ChannelGetPosition(S.StreamHandle));
  if (S.MusicHandle != 0) {
    const DWORD position = BASS_ChannelGetPosition(S.MusicHandle);
    S.PositionValue = LOWORD(position);
    S.DisplayText = ModulePositionText(position);
  }

  FormPaint();
}
