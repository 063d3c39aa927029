// The 25 ms refresh tick: samples the level, moves the window while it is dragged by the
// level strip, advances the marquee or shows the module position, reads the position and
// repaints the level strip and the face. While the window is hidden or minimised nothing
// of that is seen, and the tick keeps only the watch for a track's end that a list of
// files chosen together must follow: every fifth of a second while such a track plays,
// and not at all otherwise. The window's return and a track's start set it going again.
// While the window is shown and nothing but an event can change what the face shows, the
// tick rests until one comes.
#include <QCursor>
#include <algorithm>

#include "audio/layer.h"
#include "player/logic/face_layout.h"
#include "player/logic/face_logic.h"
#include "player/logic/marquee.h"
#include "player/main_window.h"
#include "player/tray.h"

namespace tavro::player {

void MainWindow::onTick() {
  if (!showsFace()) {
    continueChosenFiles();
    fitTickToWindow();
    return;
  }
  const auto tickAt = tick_.beginShownTick();
  // The tray's frames change with the tick rather than wake the program on their own.
  companions_->tray().followTick(tickAt, TickScheduler::kShownTick);
  const unsigned composed = view_.compositions();
  const FaceInputs faceBefore = view_.composedFace();
  const MeterInputs meterBefore = view_.composedMeter();
  refreshFace();
  continueChosenFiles();
  // A tick that drew nothing new, or only the marquee's step, may rest: nothing but an
  // event or the marquee's next step changes the face then.
  if ((view_.compositions() == composed || onlyTheMarqueeMoved(faceBefore, meterBefore)) &&
      tick_.isActive()) {
    const int ticks = restingTicks();
    if (ticks != 0) tick_.rest(tickAt, ticks);
  }
}

bool MainWindow::onlyTheMarqueeMoved(const FaceInputs& faceBefore, const MeterInputs& meterBefore) const {
  FaceInputs face = view_.composedFace();
  face.displayText = faceBefore.displayText;
  face.buffer = faceBefore.buffer;  // the buffer a composition leaves is a new one
  return face == faceBefore && view_.composedMeter() == meterBefore;
}

int MainWindow::restingTicks() const {
  // With nothing loaded the query is not asked: it can only fail, at a cost.
  if (playback_.channel() != 0 && playback_.activity() == CHANNEL_PLAYING) return 0;
  if (strip_->dragging() || playback_.lengthPending() || watchesTrackEnd()) return 0;
  // The title scrolls on the display unless the compact window hides the display or a
  // module's position stands in its place: then the display changes at the next step.
  const bool wide = width() > layout::kCompactWidth * view_.zoom();
  if (!wide || playback_.isModule() || charCount(playback_.title()) <= kLongestStillTitle) return -1;
  return std::max(1, kMarqueeStepTicks - int(display_.delay()));
}

void MainWindow::catchUpTicks(std::int64_t ticks) {
  display_.catchUp(playback_.title(), playback_.isModule(), ticks);
}

void MainWindow::refreshFace() {
  // With nothing loaded the query fails, which is silence.
  strip_->setLevels(splitLevel(playback_.level()));
  paintMeter();

  if (strip_->dragging()) {
    move(dragPosition(QCursor::pos()));
  }

  display_.step(playback_.title());
  if (const std::optional<DWORD> position = playback_.readPosition()) display_.showModulePlace(*position);

  composeFace();
}

bool MainWindow::watchesTrackEnd() const {
  // Only a list or a module's next subsong acts on a track's end, and a looping track
  // never ends.
  if (playback_.loop() || (!steps_.list().active() && !steps_.goesOn(playback_))) return false;
  const DWORD activity = playback_.activity();
  // Playing, or ended by itself with the list yet to go on.
  return activity == CHANNEL_PLAYING ||
         (activity == CHANNEL_STOPPED && steps_.list().seenPlaying() && !playback_.stopped());
}

void MainWindow::fitTickToWindow() {
  // The tick runs from the first show until shutdown.
  if (!session_.firstShown() || session_.closed()) return;
  if (!showsFace()) {
    tick_.fitAway(watchesTrackEnd());
    return;
  }
  // What the face shows was last read when the window went away: it is read and drawn
  // now, not at the next tick.
  if (tick_.fitShown()) refreshFace();
}

}  // namespace tavro::player
