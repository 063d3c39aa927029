// Track loading: LoadTrack, the one way a file becomes the current track, and the load
// command that asks for a file with the open dialog.
#include <QCoreApplication>

#include "audio/layer.h"
#include "player/playback_logic.h"
#include "player/td.h"
#include "player/tray.h"
#include "player/ui_seam.h"
#include "util/paths.h"

namespace {

using tavro::util::kNativeSep;

constexpr DWORD kModuleLoadFlags = MUSIC_FLAG_RAMP | MUSIC_FLAG_SURROUND | MUSIC_FLAG_CALCLEN;
static_assert(kModuleLoadFlags == 0x2201);
constexpr DWORD kStreamFlags = 0;

const QString kLoading = QStringLiteral("Cargando");
const QString kNotRecognised = QStringLiteral(":\r\nBass.dll no reconoce el archivo");
const QString kFailedTitle = QStringLiteral("Mini Tavro");
const QString kCredit = QStringLiteral("Tavro 2.1 - Reproductor de música");

}  // namespace

void LoadTrack(const QString& fileName) {
  TD& d = *D;
  PlayerState& s = d.S;

  // Say that a load is under way before the library blocks on the file.
  s.DisplayText = kLoading;
  s.MarqueeOffset = 0;
  d.FormPaint();
  QCoreApplication::processEvents();

  // A refused write ends the load here, with the old track still playing.
  const QString dir = tavro::player::DirectoryPart(fileName, kNativeSep);
  s.Settings->writeString(keys::kTavro, keys::kLastDir, dir);
  d.OpenD.InitialDir = dir;

  // Playlists are offered by the dialog but not read: the current track plays on.
  if (tavro::player::IsPlaylistPath(fileName, kNativeSep)) {
    d.PlayBClick();
    return;
  }

  BASS_MusicFree(s.MusicHandle);
  BASS_StreamFree(s.StreamHandle);
  s.MusicHandle = 0;
  s.StreamHandle = 0;
  s.TrackTitle.clear();

  const QByteArray path = fileName.toUtf8();
  s.MusicHandle = BASS_MusicLoad(AUDIO_FALSE, path.constData(), 0, 0, kModuleLoadFlags);
  if (s.MusicHandle == 0) {
    s.StreamHandle = BASS_StreamCreateFile(AUDIO_FALSE, path.constData(), 0, 0, kStreamFlags);
  }
  if (static_cast<std::int32_t>(s.MusicHandle) > 0) {
    const char* name = BASS_MusicGetName(s.MusicHandle);
    if (name != nullptr) s.TrackTitle = QString::fromUtf8(name);
  }
  if (s.TrackTitle.isEmpty()) s.TrackTitle = tavro::player::TitleFromFileName(fileName, kNativeSep);
  // Nothing may call the library between the failed open and the box: its caption
  // carries the open's error code.
  if (s.MusicHandle + s.StreamHandle == 0) {
    d.ShowError(fileName + kNotRecognised);
    s.TrackTitle = kFailedTitle;
  }

  d.PB->setToolTip(s.TrackTitle + QStringLiteral("\r\n\r\n") + kCredit);
  d.setWindowTitle(s.TrackTitle);
  d.Tray->SetHint(s.TrackTitle);

  d.PlayBClick();

  // After a failed load there is no channel to ask: the volume keeps its last value.
  DWORD frequency = 0;
  DWORD volume = 0;
  int panning = 0;
  if (BASS_ChannelGetAttributes(s.MusicHandle + s.StreamHandle, &frequency, &volume, &panning)) {
    s.Volume = LOWORD(volume);
  }
  if (s.MusicHandle == 0) {
    s.LengthValue = static_cast<std::int32_t>(BASS_StreamGetLength(s.StreamHandle) / kBytesPerUnit);
  } else {
    s.LengthValue = static_cast<std::int32_t>(BASS_MusicGetLength(s.MusicHandle, AUDIO_FALSE));
  }
}

void TD::LoadBClick() {
  const QStringList files = tavro::player::Ui().OpenFiles(this, OpenD.InitialDir, OpenD.Filters);
  if (files.isEmpty()) return;
  // Of several chosen files only the first is loaded.
  LoadTrack(files.first());
}
