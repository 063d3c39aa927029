#include "player/queued_track.h"

#include "audio/extensions.h"
#include "util/file_names.h"

namespace tavro::player {

void QueuedTrack::prepare(const QString& path, int subsong, DWORD current, DWORD flags) {
  drop();
  path_ = path;
  subsong_ = subsong;
  prepared_ = true;
  opened_ = openTrackFile(util::fileNameBytes(path), subsong);
  if (channel() == 0 || AudioChannelQueueNext(current, channel(), flags)) return;
  // Not queued (the current track went in the meantime): the list's own step loads it.
  freeChannel();
}

bool QueuedTrack::started() const {
  return channel() != 0 && BASS_ChannelIsActive(channel()) == CHANNEL_PLAYING;
}

bool QueuedTrack::heard() const { return channel() != 0 && AudioChannelIsHeard(channel()); }

std::optional<OpenedTrack> QueuedTrack::take(const QString& path, int subsong) {
  if (!prepared(path, subsong) || channel() == 0) return std::nullopt;
  const OpenedTrack taken = opened_;
  opened_ = {};
  prepared_ = false;
  path_.clear();
  subsong_ = 0;
  return taken;
}

void QueuedTrack::freeChannel() {
  // Freeing the queued channel also takes it out of the layer's queue.
  if (opened_.music != 0) BASS_MusicFree(opened_.music);
  if (opened_.stream != 0) BASS_StreamFree(opened_.stream);
  opened_ = {};
}

void QueuedTrack::drop() {
  freeChannel();
  prepared_ = false;
  path_.clear();
  subsong_ = 0;
}

}  // namespace tavro::player
