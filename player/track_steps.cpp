// Stepping from track to track (TrackSteps, track_steps.h): Next and Previous go through
// a module's subsongs, then through the files chosen together when there is such a list,
// else through the current track's folder as the browser lists it; a module's subsongs
// and a list also go on when a track ends by itself.
#include "player/track_steps.h"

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

std::optional<TrackPlace> TrackSteps::target(int step, const Playback& playback) const {
  const int subsong = playback.subsong() + step;
  if (playback.channel() != 0 && subsong >= 0 && subsong < playback.subsongCount())
    return TrackPlace{playback.path(), subsong, std::nullopt, true};
  if (list_.active()) {
    const std::optional<qsizetype> index = list_.neighbour(step);
    if (!index) return std::nullopt;  // no wrap at either end
    return TrackPlace{list_.files()[*index], 0, index, false};
  }
  if (list_.currentFile().isEmpty()) return std::nullopt;
  const QFileInfo current(list_.currentFile());
  const QDir folder = current.absoluteDir();
  const QString name = util::folderNeighbour(browserListing(folder.path()), current.fileName(), step);
  if (name.isEmpty()) return std::nullopt;
  return TrackPlace{folder.filePath(name), 0, std::nullopt, false};
}

std::optional<TrackPlace> TrackSteps::playOn(const Playback& playback) const {
  // A looping track never ends.
  if (playback.loop()) return std::nullopt;
  const int subsong = playback.subsong() + 1;
  if (playback.channel() != 0 && subsong < playback.subsongCount())
    return TrackPlace{playback.path(), subsong, std::nullopt, true};
  if (!list_.active()) return std::nullopt;
  const std::optional<qsizetype> index = list_.neighbour(1);
  if (!index) return std::nullopt;
  return TrackPlace{list_.files()[*index], 0, index, false};
}

void MainWindow::playFiles(const QStringList& chosen) {
  if (chosen.isEmpty() || steps_.busy()) return;
  QString empty;
  const QStringList files = withPlaylistsRead(chosen, empty);
  if (files.isEmpty()) {
    ui().errorBox(this, QStringLiteral("Tavro"), util::readableFileName(empty) + kNoPlayableFile);
    return;
  }
  QStringList absolute;
  for (const QString& file : files) absolute << QFileInfo(file).absoluteFilePath();
  steps_.list().choose(absolute);
  const TrackSteps::Guard guard(steps_);
  loadTrack(files.first());
  // Seen playing at once, a track however short counts as started.
  steps_.list().endedByItself(playback_.activity(), playback_.stopped());
}

void MainWindow::stepTrack(int step) {
  if (steps_.busy()) return;
  const std::optional<TrackPlace> place = steps_.target(step, playback_);
  if (!place) return;
  const TrackSteps::Guard guard(steps_);
  if (place->sameFile) {
    playSubsong(place->subsong);
  } else {
    if (place->listEntry) steps_.list().expect(*place->listEntry);
    loadTrack(place->path);
  }
  steps_.list().endedByItself(playback_.activity(), playback_.stopped());
}

void MainWindow::playSubsong(int subsong) {
  // The subsong queued behind this one is either the one asked for, chosen on the
  // channel at once, or not the next any more.
  steps_.queued().drop();
  tick_.wake();
  if (!playback_.selectSubsong(subsong)) return;
  showCurrentTrack();
  display_.restart();
  play();
}

bool MainWindow::canStep(int step) const { return steps_.target(step, playback_).has_value(); }

QString MainWindow::stepPlace() const {
  const TrackList& list = steps_.list();
  return list.currentFile() + QLatin1Char('\n') + QString::number(list.active() ? list.current() : -1) +
         QLatin1Char('\n') + QString::number(playback_.subsong()) + QLatin1Char('/') +
         QString::number(playback_.subsongCount());
}

void MainWindow::continueChosenFiles() {
  if (steps_.busy()) return;
  const std::optional<TrackPlace> next = steps_.playOn(playback_);
  // Without a list, only a module's next subsong goes on (and nothing is asked of the
  // layer with nothing to go on to).
  if (!next && !steps_.list().active()) return;
  QueuedTrack& queued = steps_.queued();
  if (queued.heard()) {
    takeQueuedTrack();
    return;
  }
  // Begun by the layer at the end of the current track, the queued place is made the
  // current one when the speaker has it, not before.
  if (queued.started()) return;
  const DWORD activity = playback_.activity();
  if (steps_.list().endedByItself(activity, playback_.stopped())) {
    if (next) stepTrack(1);
    return;
  }
  if (next && activity == CHANNEL_PLAYING) prepareNextTrack(*next);
}

void MainWindow::prepareNextTrack(const TrackPlace& next) {
  QueuedTrack& queued = steps_.queued();
  // A playlist in the list is left to the step, which plays on.
  if (queued.prepared(next.path, next.subsong) || isPlaylistPath(next.path, util::kNativeSep)) return;
  // Played on by itself, the next place keeps the volume the user set.
  queued.prepare(next.path, next.subsong, playback_.channel(), QUEUE_FLAG_SAME_VOLUME);
}

void MainWindow::takeQueuedTrack() {
  QueuedTrack& queued = steps_.queued();
  const std::optional<TrackPlace> next = steps_.playOn(playback_);
  const QString path = queued.path();
  const int subsong = queued.subsong();
  const std::optional<OpenedTrack> opened =
      next && next->path == path && next->subsong == subsong ? queued.take(path, subsong) : std::nullopt;
  if (!opened) {
    queued.drop();
    return;
  }
  const TrackSteps::Guard guard(steps_);
  if (next->listEntry) steps_.list().expect(*next->listEntry);
  rememberLastDir(util::directoryOf(path, util::kNativeSep));
  steps_.list().loaded(path);
  playback_.release();
  becomeCurrentTrack(path, *opened);
  playback_.readVolumeAndLength();
  // The title scrolls from its start, as after any load.
  display_.restart();
  steps_.list().endedByItself(CHANNEL_PLAYING, playback_.stopped());
}

}  // namespace tavro::player
