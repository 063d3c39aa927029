// The 25 ms refresh tick: samples the level, moves the window while it is dragged by the
// level strip, advances the marquee or shows the module position, reads the position and
// repaints the level strip and the face. While the window is hidden or minimised nothing
// of that is seen, and the tick keeps only the watch for a track's end that a list of
// files chosen together must follow: every fifth of a second while such a track plays,
// and not at all otherwise. The window's return and a track's start set it going again.
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "audio/layer.h"
#include "player/logic/face_logic.h"
#include "player/main_window.h"

using namespace tavro::player;

namespace {

constexpr int kShownInterval = 25;
// A list goes on to its next file at most this long after a track ends by itself.
constexpr int kHiddenInterval = 200;

}  // namespace

void MainWindow::onTick() {
  if (!showsFace()) {
    continueChosenFiles();
    fitTickToWindow();
    return;
  }
  refreshFace();
  continueChosenFiles();
}

void MainWindow::refreshFace() {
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
}

bool MainWindow::watchesTrackEnd() const {
  // Only a list acts on a track's end, and a looping track never ends.
  if (!trackList.active() || loopAction->isChecked()) return false;
  const DWORD activity = BASS_ChannelIsActive(state.musicHandle + state.streamHandle);
  // Playing, or ended by itself with the list yet to go on.
  return activity == CHANNEL_PLAYING ||
         (activity == CHANNEL_STOPPED && trackList.seenPlaying() && !state.stopped);
}

void MainWindow::fitTickToWindow() {
  // The tick runs from the first show until shutdown.
  if (!builtInSheet.enabled || closed) return;
  if (showsFace()) {
    if (!tickAway) return;
    tickAway = false;
    tickTimer.stop();
    tickTimer.setTimerType(Qt::PreciseTimer);
    tickTimer.setInterval(kShownInterval);
    tickTimer.start();
    // What the face shows was last read when the window went away: it is read and drawn
    // now, not at the next tick.
    refreshFace();
    return;
  }
  tickAway = true;
  if (!watchesTrackEnd()) {
    tickTimer.stop();
    return;
  }
  if (tickTimer.isActive() && tickTimer.interval() == kHiddenInterval) return;
  tickTimer.stop();
  // Nothing here needs precision: the system may group the wake-up with others.
  tickTimer.setTimerType(Qt::CoarseTimer);
  tickTimer.setInterval(kHiddenInterval);
  tickTimer.start();
}
