// The 25 ms refresh tick: samples the level, moves the window while it is dragged by the
// level strip, advances the marquee or shows the module position, reads the position and
// repaints the level strip and the face.
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "audio/layer.h"
#include "player/logic/face_logic.h"
#include "player/main_window.h"

using namespace tavro::player;

void MainWindow::onTick() {
  // With nothing loaded the query can only fail (no channel 0), which is silence: it is
  // not asked, as its failure costs the layer more than the rest of an idle tick.
  const DWORD channel = state.musicHandle + state.streamHandle;
  const Levels levels = splitLevel(channel != 0 ? BASS_ChannelGetLevel(channel) : DWORD(-1));
  state.levelRight = levels.right;
  state.levelLeft = levels.left;
  paintMeter();

  if (state.dragAnchorX != 0) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    move(dragTarget(QCursor::pos(), state.dragAnchorX, state.dragAnchorY, screen, size(), zoom));
  }

  marqueeTick(state.trackTitle, state.marqueeOffset, state.marqueeDelay, state.displayText);

  // At most one handle is non-zero; both tests are made.
  if (state.streamHandle != 0)
    state.position = streamPositionValue(BASS_ChannelGetPosition(state.streamHandle));
  if (state.lengthPending) readStreamLength();
  if (state.musicHandle != 0) {
    const DWORD position = BASS_ChannelGetPosition(state.musicHandle);
    state.position = LOWORD(position);
    state.displayText = modulePositionText(position);
  }

  composeFace();
  continueChosenFiles();
}
