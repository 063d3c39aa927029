// The audio output opened ahead of the window, and the command line's track read, on a
// thread of their own.
#include "player/output_opening.h"

#include "audio/layer.h"
#include "audio/output_setup.h"
#include "util/file_names.h"

namespace tavro::player {

OutputOpening::~OutputOpening() { wait(); }

void OutputOpening::wait() {
  if (thread_.joinable()) thread_.join();
}

void OutputOpening::start(const QString& track) {
  if (thread_.joinable() || outcome_.valid()) return;
  trackName_ = track;
  const QByteArray path = util::fileNameBytes(track);
  std::promise<std::optional<Outcome>> opened;
  outcome_ = opened.get_future();
  // The only calls of the layer until the thread is joined: the window calls nothing of
  // it before its first show, which waits for the outcome first, and its load, which
  // waits for the thread. Error codes are the thread's own, so they are read here.
  thread_ = std::thread([this, path, opened = std::move(opened)]() mutable {
    if (BASS_GetVersion() != AUDIO_VERSION_WORD) {
      opened.set_value(std::nullopt);
      return;
    }
    Outcome outcome;
    outcome.opened = BASS_Init(-1, kOutputRate, 0, nullptr) != AUDIO_FALSE;
    outcome.errorCode = outcome.opened ? 0 : BASS_ErrorGetCode();
    opened.set_value(outcome);
    if (outcome.opened && !path.isEmpty()) track_ = openTrackFile(path);
    // What the output keeps for each thread that called the layer would outlive this one.
    audio::releaseOutputStateOfThisThread();
  });
}

std::optional<OutputOpening::Outcome> OutputOpening::take() {
  if (!outcome_.valid()) return std::nullopt;
  return outcome_.get();
}

std::optional<OpenedTrack> OutputOpening::takeTrack(const QString& fileName) {
  wait();
  if (!track_.has_value() || fileName != trackName_) return std::nullopt;
  std::optional<OpenedTrack> taken = track_;
  track_.reset();
  return taken;
}

void OutputOpening::releaseTrack() {
  wait();
  if (!track_.has_value()) return;
  BASS_MusicFree(track_->music);
  BASS_StreamFree(track_->stream);
  track_.reset();
}

}  // namespace tavro::player
