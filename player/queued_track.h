// The place the current track goes on to (the module's next subsong, or the next file of
// the files chosen together), opened while the current track plays and queued behind it
// in the layer, so that it starts at the frame after the current track's
// last one, in the same mix. The player makes it the current track once its start is
// heard; a load the user asks for takes it when it names the same place and else lets it go.
#pragma once

#include <QString>
#include <optional>

#include "player/track_file.h"

namespace tavro::player {

class QueuedTrack {
 public:
  QueuedTrack() = default;
  ~QueuedTrack() { drop(); }
  QueuedTrack(const QueuedTrack&) = delete;
  QueuedTrack& operator=(const QueuedTrack&) = delete;

  // Whether subsong `subsong` of `path` (absolute) was the last place prepared, opened or
  // not: a file that did not open is not tried again on every tick, and the list's step
  // reports it when the current track ends.
  bool prepared(const QString& path, int subsong = 0) const {
    return prepared_ && path_ == path && subsong_ == subsong;
  }
  // Opens `path` (absolute) at its subsong `subsong` and queues it to start when
  // `current` ends, with `flags` of AudioChannelQueueNext. What was prepared before is
  // let go.
  void prepare(const QString& path, int subsong, DWORD current, DWORD flags);
  // The queued channel; 0 when nothing opened.
  DWORD channel() const { return opened_.channel(); }
  const QString& path() const { return path_; }
  int subsong() const { return subsong_; }
  // Whether the layer has started the queued track, and whether its start is heard.
  bool started() const;
  bool heard() const;
  // The opened track, handed over and no longer queued here, when `path` and `subsong`
  // are the place prepared and it opened; else nothing, and what was prepared stays.
  std::optional<OpenedTrack> take(const QString& path, int subsong = 0);
  // Frees what was opened ahead and forgets the file.
  void drop();

 private:
  void freeChannel();

  QString path_;
  int subsong_ = 0;
  OpenedTrack opened_;
  bool prepared_ = false;
};

}  // namespace tavro::player
