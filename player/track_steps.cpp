// Stepping from track to track: Next and Previous go through the files chosen together
// when there is such a list, else through the current track's folder as the browser
// lists it; a list also goes on to its next file when a track ends by itself.
#include <QDir>
#include <QFileInfo>

#include "audio/extensions.h"
#include "audio/layer.h"
#include "player/folder_listing.h"
#include "player/logic/playback_logic.h"
#include "player/main_window.h"
#include "player/ui_seam.h"
#include "util/file_names.h"
#include "util/folder_order.h"
#include "util/paths.h"
#include "util/playlist_file.h"

namespace tavro::player {

namespace {

// Marks a step's load as under way for as long as it runs: the load lets pending events
// run, and a tick or a click then must not start a second step inside it.
class SteppingGuard {
 public:
  explicit SteppingGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~SteppingGuard() { flag_ = false; }
  SteppingGuard(const SteppingGuard&) = delete;
  SteppingGuard& operator=(const SteppingGuard&) = delete;

 private:
  bool& flag_;
};

// `files` with each m3u, m3u8 or pls among them replaced by the files it names (the
// playlists it names left out: a list names music). `empty` receives the first playlist
// that named none.
QStringList withPlaylistsRead(const QStringList& files, QString& empty) {
  QStringList out;
  for (const QString& file : files) {
    const QByteArray bytes = util::fileNameBytes(file);
    if (!util::isPlaylistFile(bytes)) {
      out << file;
      continue;
    }
    qsizetype named = 0;
    for (const QByteArray& entry : util::readPlaylistFile(bytes)) {
      if (util::isPlaylistFile(entry)) continue;
      out << util::fileNameFromBytes(entry);
      ++named;
    }
    if (named == 0 && empty.isEmpty()) empty = file;
  }
  return out;
}

const QString kNoPlayableFile =
    QStringLiteral(":\r\nLa lista no nombra ningún archivo que se pueda reproducir");

}  // namespace

void MainWindow::playFiles(const QStringList& chosen) {
  if (chosen.isEmpty() || steppingTrack) return;
  QString empty;
  const QStringList files = withPlaylistsRead(chosen, empty);
  if (files.isEmpty()) {
    ui().errorBox(this, QStringLiteral("Tavro"), util::readableFileName(empty) + kNoPlayableFile);
    return;
  }
  QStringList absolute;
  for (const QString& file : files) absolute << QFileInfo(file).absoluteFilePath();
  trackList.choose(absolute);
  const SteppingGuard guard(steppingTrack);
  loadTrack(files.first());
  // Seen playing at once, a track however short counts as started.
  trackList.endedByItself(playback_.activity(), playback_.stopped());
}

void MainWindow::stepTrack(int step) {
  if (steppingTrack) return;
  QString target;
  if (trackList.active()) {
    const std::optional<qsizetype> index = trackList.neighbour(step);
    if (!index) return;  // no wrap at either end
    trackList.expect(*index);
    target = trackList.files()[*index];
  } else {
    if (trackList.currentFile().isEmpty()) return;
    const QFileInfo current(trackList.currentFile());
    const QDir folder = current.absoluteDir();
    const QString name =
        tavro::util::folderNeighbour(tavro::player::browserListing(folder.path()), current.fileName(), step);
    if (name.isEmpty()) return;
    target = folder.filePath(name);
  }
  const SteppingGuard guard(steppingTrack);
  loadTrack(target);
  trackList.endedByItself(playback_.activity(), playback_.stopped());
}

bool MainWindow::canStep(int step) const {
  if (trackList.active()) return trackList.neighbour(step).has_value();
  if (trackList.currentFile().isEmpty()) return false;
  const QFileInfo current(trackList.currentFile());
  return !tavro::util::folderNeighbour(tavro::player::browserListing(current.absolutePath()),
                                       current.fileName(), step)
              .isEmpty();
}

QString MainWindow::stepPlace() const {
  return trackList.currentFile() + QLatin1Char('\n') +
         QString::number(trackList.active() ? trackList.current() : -1);
}

void MainWindow::continueChosenFiles() {
  if (!trackList.active() || steppingTrack) return;
  if (queuedTrack.heard()) {
    takeQueuedTrack();
    return;
  }
  // Begun by the layer at the end of the current track, the queued file is made the
  // current one when the speaker has it, not before.
  if (queuedTrack.started()) return;
  const DWORD activity = playback_.activity();
  if (trackList.endedByItself(activity, playback_.stopped())) {
    stepTrack(1);
    return;
  }
  // A looping track never ends: nothing is queued behind it.
  if (activity == CHANNEL_PLAYING && !playback_.loop()) prepareNextTrack();
}

void MainWindow::prepareNextTrack() {
  const std::optional<qsizetype> index = trackList.neighbour(1);
  if (!index) return;
  const QString& path = trackList.files()[*index];
  // A playlist in the list is left to the step, which plays on.
  if (queuedTrack.prepared(path) || tavro::player::isPlaylistPath(path, tavro::util::kNativeSep)) return;
  // Played on from the list by itself, the next file keeps the volume the user set.
  queuedTrack.prepare(path, playback_.channel(), QUEUE_FLAG_SAME_VOLUME);
}

void MainWindow::takeQueuedTrack() {
  const std::optional<qsizetype> index = trackList.neighbour(1);
  const QString path = queuedTrack.path();
  const std::optional<tavro::player::OpenedTrack> opened =
      index && trackList.files()[*index] == path ? queuedTrack.take(path) : std::nullopt;
  if (!opened) {
    queuedTrack.drop();
    return;
  }
  const SteppingGuard guard(steppingTrack);
  trackList.expect(*index);
  rememberLastDir(tavro::util::directoryOf(path, tavro::util::kNativeSep));
  trackList.loaded(path);
  playback_.release();
  becomeCurrentTrack(path, *opened);
  playback_.readVolumeAndLength();
  // The title scrolls from its start, as after any load.
  display_.restart();
  trackList.endedByItself(CHANNEL_PLAYING, playback_.stopped());
}

}  // namespace tavro::player
