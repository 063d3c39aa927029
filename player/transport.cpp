// Transport commands: Play, Pause, Stop and Loop on the library's output and the one
// loaded track; Next and Previous step to another track (track_steps.cpp).
#include "audio/layer.h"
#include "player/main_window.h"
#include "player/settings_keys.h"
#include "player/tray.h"

namespace tavro::player {

void MainWindow::play() {
  const int loopFlags = loopAction->isChecked() ? static_cast<int>(PLAY_FLAG_LOOP) : 0;
  BASS_Start();
  // Both calls go out whatever is loaded; the one on handle 0 fails harmlessly. The
  // module's position is asked even when a stream is loaded: it only reaches that call.
  const DWORD start = state.stopped ? 0 : BASS_ChannelGetPosition(state.musicHandle);
  const BOOL restart = state.stopped ? AUDIO_TRUE : AUDIO_FALSE;
  BASS_MusicPlayEx(state.musicHandle, start, loopFlags, restart);
  BASS_StreamPlay(state.streamHandle, restart, static_cast<DWORD>(loopFlags));
  state.stopped = false;
  // The tray's animation is the player's record of whether music plays.
  if (BASS_ChannelIsActive(state.musicHandle + state.streamHandle) == CHANNEL_PLAYING)
    tray->setAnimated(true);
  // The tick follows the playback: it runs while a track plays, also for a window away.
  fitTickToWindow();
}

void MainWindow::pause() {
  BASS_Pause();
  tray->setAnimated(false);
  fitTickToWindow();
}

void MainWindow::stop() {
  BASS_Stop();
  // Play starts the current track again: what was queued behind it is opened anew.
  queuedTrack.drop();
  tray->setAnimated(false);
  state.stopped = true;
  fitTickToWindow();
}

void MainWindow::next() { stepTrack(1); }

void MainWindow::previous() { stepTrack(-1); }

void MainWindow::toggleLoop() {
  loopAction->setChecked(!loopAction->isChecked());
  state.settings->writeBool(keys::kTavro, keys::kLoop, loopAction->isChecked());
  // Whatever playAction runs applies the new flag at once (and resumes or restarts the track).
  playAction->trigger();
}

}  // namespace tavro::player
