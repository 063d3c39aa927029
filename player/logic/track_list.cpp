// The files chosen together and the player's place among them.
#include "player/logic/track_list.h"

namespace tavro::player {

void TrackList::choose(const QStringList& files) {
  // A single file also ends any list chosen earlier.
  files_ = files.size() > 1 ? files : QStringList();
  current_ = active() ? 0 : -1;
  expected_ = -1;
  seenPlaying_ = false;
}

std::optional<qsizetype> TrackList::neighbour(int step) const {
  if (!active()) return std::nullopt;
  const qsizetype at = current_ + step;
  if (at < 0 || at >= files_.size()) return std::nullopt;
  return at;
}

void TrackList::loaded(const QString& path) {
  currentFile_ = path;
  seenPlaying_ = false;
  // The expected index is tried first, so a path listed twice lands on the entry asked for.
  // Reloading the current file keeps the list and its place.
  if (expected_ >= 0 && expected_ < files_.size() && files_[expected_] == path) {
    current_ = expected_;
  } else if (!(active() && files_[current_] == path)) {
    files_.clear();
    current_ = -1;
  }
  // An expectation serves one load, whether or not the path matched.
  expected_ = -1;
}

bool TrackList::endedByItself(DWORD activity, bool stoppedByUser) {
  if (activity == CHANNEL_PLAYING) {
    seenPlaying_ = true;
    return false;
  }
  if (activity != CHANNEL_STOPPED) return false;  // paused
  // A channel never seen playing reports no end, and clearing the flag next keeps later looks from
  // reporting this one again.
  const bool ended = seenPlaying_ && !stoppedByUser;
  seenPlaying_ = false;
  return ended;
}

}  // namespace tavro::player
