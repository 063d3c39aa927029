// Track loading: loadTrack, the one way a file becomes the current track, and the load
// command that asks for a file with the open dialog.
#include <QCoreApplication>
#include <QFileInfo>
#include <optional>

#include "audio/extensions.h"
#include "audio/layer.h"
#include "player/exception_box.h"
#include "player/logic/face_logic.h"
#include "player/logic/playback_logic.h"
#include "player/main_window.h"
#include "player/output_opening.h"
#include "player/settings_keys.h"
#include "player/track_file.h"
#include "player/tray.h"
#include "player/ui_seam.h"
#include "util/file_names.h"
#include "util/paths.h"
#include "util/playlist_file.h"
#include "util/settings.h"
#include "util/version.h"

namespace tavro::player {

namespace {

using tavro::util::kNativeSep;

constexpr DWORD kModuleLoadFlags = MUSIC_FLAG_RAMP | MUSIC_FLAG_SURROUND | MUSIC_FLAG_CALCLEN;
static_assert(kModuleLoadFlags == 0x2201);
constexpr DWORD kStreamFlags = 0;

const QString kLoading = QStringLiteral("Cargando");
const QString kNotRecognised = QStringLiteral(":\r\nBass.dll no reconoce el archivo");
const QString kTooLarge = QStringLiteral(":\r\nEl archivo es demasiado grande para cargarlo");
const QString kNoMemory = QStringLiteral(":\r\nNo hay memoria suficiente para cargar el archivo");

// Why neither open took the file, from the module's and then the stream's error code:
// the text after the file name, and the code the box's caption names.
struct LoadFailure {
  QString text;
  int code;
};
LoadFailure loadFailure(int moduleError, int streamError) {
  // The module's attempt may have failed for want of memory where the stream's attempt
  // on the same bytes then only says it cannot read them.
  for (const int code : {moduleError, streamError}) {
    if (code == AUDIO_ERR_MEMORY) return {kNoMemory, code};
  }
  // So may a module the layer recognised but does not read whole (over its cap), and a
  // stream too long for the layer.
  for (const int code : {moduleError, streamError}) {
    if (code == AUDIO_ERR_MODULE_TOO_LARGE || code == AUDIO_ERR_FILE_TOO_BIG) return {kTooLarge, code};
  }
  return {kNotRecognised, streamError};
}
const QString kFailedTitle = QStringLiteral("Mini Tavro");
const QString kCredit = QStringLiteral(TAVRO_NAME_AND_VERSION " - Reproductor de música");

}  // namespace

OpenedTrack openTrackFile(const QByteArray& path) {
  OpenedTrack opened;
  opened.music = BASS_MusicLoad(AUDIO_FALSE, path.constData(), 0, 0, kModuleLoadFlags);
  if (opened.music != 0) return opened;
  opened.moduleError = BASS_ErrorGetCode();
  opened.stream = BASS_StreamCreateFile(AUDIO_FALSE, path.constData(), 0, 0, kStreamFlags);
  if (opened.stream == 0) opened.streamError = BASS_ErrorGetCode();
  return opened;
}

OpenedTrack openTrackFile(const QByteArray& path, int subsong) {
  OpenedTrack opened = openTrackFile(path);
  if (opened.music == 0 || subsong <= 0 || DWORD(subsong) >= AudioMusicGetSubsongCount(opened.music))
    return opened;
  if (AudioMusicSelectSubsong(opened.music, DWORD(subsong)))
    opened.subsongStart = BASS_ChannelGetPosition(opened.music);
  return opened;
}

void MainWindow::loadTrack(const QString& fileName) {
  // A playlist opened on its own (the desktop's "Open with", a drop) is the files it names.
  if (!steps_.busy() && util::isPlaylistFile(util::fileNameBytes(fileName))) {
    playFiles({fileName});
    return;
  }
  // The marquee where a resting tick would have left it, before the load resets it.
  tick_.wake();

  // Say that a load is under way before the library blocks on the file.
  display_.showLoading(kLoading);
  composeFace();
  QCoreApplication::processEvents();

  rememberLastDir(tavro::util::directoryOf(fileName, kNativeSep));
  // Next and Previous go on from here; a file loaded on its own ends a list.
  steps_.list().loaded(QFileInfo(fileName).absoluteFilePath());

  // Playlists are offered by the dialog but not read: the current track plays on.
  if (tavro::player::isPlaylistPath(fileName, kNativeSep)) {
    play();
    return;
  }

  // The list's next file may have been opened ahead and queued: it is taken, not opened
  // again; anything else queued goes.
  std::optional<tavro::player::OpenedTrack> ahead =
      steps_.queued().take(QFileInfo(fileName).absoluteFilePath());
  steps_.queued().drop();
  const bool fromQueue = ahead.has_value();
  playback_.release();

  // The command line's track may have been read ahead as the output opened; else it is
  // opened now, by the name's own bytes (also where they are no valid UTF-8).
  if (OutputOpening* const opening = session_.outputOpening(); !ahead.has_value() && opening != nullptr)
    ahead = opening->takeTrack(fileName);
  const tavro::player::OpenedTrack opened =
      ahead.has_value() ? *ahead : tavro::player::openTrackFile(tavro::util::fileNameBytes(fileName));
  becomeCurrentTrack(fileName, opened);
  // It followed the current track's volume while queued; loaded, it starts as any file
  // the player opens does.
  if (fromQueue) playback_.resetVolume();

  play();
  playback_.readVolumeAndLength();
}

void MainWindow::becomeCurrentTrack(const QString& fileName, const tavro::player::OpenedTrack& opened) {
  // A module without a title, and a stream, are named by the file.
  playback_.adopt(opened, QFileInfo(fileName).absoluteFilePath(),
                  tavro::util::readableFileName(tavro::player::titleFromFileName(fileName, kNativeSep)));
  // The box's caption carries the open's error code. Where no output could be opened,
  // the start-up's box said so: the file is no bad file, and waits, silent, under its name.
  const bool noOutput = opened.moduleError == AUDIO_ERR_NOT_INIT && opened.streamError == AUDIO_ERR_NOT_INIT;
  if (playback_.channel() == 0 && !noOutput) {
    const LoadFailure failure = loadFailure(opened.moduleError, opened.streamError);
    showAudioError(fileName + failure.text, failure.code);
    playback_.setTitle(kFailedTitle);
  }
  showCurrentTrack();
}

void MainWindow::showCurrentTrack() {
  const QString title = playback_.fullTitle();
  strip_->strip()->setToolTip(title + QStringLiteral("\r\n\r\n") + kCredit);
  setWindowTitle(title);
  companions_->tray().setHint(title);
  // The information window follows the track that plays.
  if (companions_->trackInfoShown())
    companions_->trackInfo().showTrack(playback_.channel(), playback_.path());
}

void MainWindow::rememberLastDir(const QString& dir) { settings_.rememberLastDir(dir); }

void MainWindow::chooseTrack() {
  const QStringList files =
      tavro::player::ui().openFiles(this, settings_.openDialog().folder(), settings_.openDialog().filters);
  if (files.isEmpty()) return;
  // Several chosen files are a list: the first plays, Next and the end of a track go on.
  playFiles(files);
}

}  // namespace tavro::player
