// TrackList: the files chosen together (several files named on the command line, a
// multiple selection in the open dialog, a drop of several files) that Next, Previous
// and the end of a track step through, and the file the player last took to load, from
// whose folder Next and Previous step when no list is in effect.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "audio/layer.h"

namespace tavro::player {

class TrackList {
 public:
  // Makes `files` (absolute paths, in their given order) the list, the first of them
  // the one to load; fewer than two files make no list.
  void choose(const QStringList& files);
  // Whether a list of files chosen together is in effect.
  bool active() const { return !files_.isEmpty(); }
  const QStringList& files() const { return files_; }
  // The index of the list's current file; -1 without a list.
  qsizetype current() const { return current_; }
  // The index `step` places from the current file; none without a list or past an end.
  std::optional<qsizetype> neighbour(int step) const;

  // The list's entry `index` is about to be loaded.
  void expect(qsizetype index) { expected_ = index; }
  // A load of `path` (absolute) went ahead: it is the current file now. A path that is
  // neither the entry expected nor the list's current one was chosen on its own, and
  // the list ends.
  void loaded(const QString& path);
  // The file of the last load that went ahead; empty before the first.
  const QString& currentFile() const { return currentFile_; }

  // What a look at the current channel saw (a CHANNEL_* value of the audio layer) and
  // whether the user's Stop is in force. True, once, when a track that was seen playing
  // has stopped by itself; a pause or the user's Stop is no end.
  bool endedByItself(DWORD activity, bool stoppedByUser);
  // Whether the current track was seen playing since it was loaded or last ended: a
  // stop now would be an end that endedByItself has yet to report.
  bool seenPlaying() const { return seenPlaying_; }

 private:
  QStringList files_;
  qsizetype current_ = -1;
  qsizetype expected_ = -1;
  QString currentFile_;
  bool seenPlaying_ = false;
};

}  // namespace tavro::player
