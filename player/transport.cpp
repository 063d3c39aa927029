// Transport commands: Play, Pause, Stop and Loop on the library's output and the one
// loaded track. Next and Previous are offered but have nothing to step through.
#include "audio/layer.h"
#include "player/td.h"
#include "player/tray.h"

void TD::PlayBClick() {
  const int loopFlags = Loop1->isChecked() ? static_cast<int>(PLAY_FLAG_LOOP) : 0;
  BASS_Start();
  // Both calls go out whatever is loaded; the one on handle 0 fails harmlessly. The
  // module's position is asked even when a stream is loaded: it only reaches that call.
  const DWORD start = S.Stopped ? 0 : BASS_ChannelGetPosition(S.MusicHandle);
  const BOOL restart = S.Stopped ? AUDIO_TRUE : AUDIO_FALSE;
  BASS_MusicPlayEx(S.MusicHandle, start, loopFlags, restart);
  BASS_StreamPlay(S.StreamHandle, restart, static_cast<DWORD>(loopFlags));
  S.Stopped = false;
  // The tray's animation is the player's record of whether music plays.
  if (BASS_ChannelIsActive(S.MusicHandle + S.StreamHandle) == CHANNEL_PLAYING) Tray->SetAnimated(true);
}

void TD::PauseBClick() {
  BASS_Pause();
  Tray->SetAnimated(false);
}

void TD::StopBClick() {
  BASS_Stop();
  Tray->SetAnimated(false);
  S.Stopped = true;
}

void TD::N1Click() {}

void TD::N5Click() {}

void TD::Loop1Click() {
  Loop1->setChecked(!Loop1->isChecked());
  S.Settings->writeBool(keys::kTavro, keys::kLoop, Loop1->isChecked());
  // Whatever Play1 runs applies the new flag at once (and resumes or restarts the track).
  Play1->trigger();
}
