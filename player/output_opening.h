// The audio output opened ahead: the start-up opens the default output on a thread of its
// own while the program connects to the display and builds its window, which takes as
// long again, and reads the command line's track there too; the window's first show
// takes the outcome where it would have opened the output itself, and its load takes the
// track where it would have opened the file.
#pragma once

#include <QString>
#include <future>
#include <optional>
#include <thread>

#include "player/track_file.h"

namespace tavro::player {

// The output's rate in Hz: the mix every channel is rendered or resampled to.
inline constexpr int kOutputRate = 48000;

class OutputOpening {
 public:
  // What the opening gave: whether the output opened, and the layer's error code when not.
  struct Outcome {
    bool opened = false;
    int errorCode = 0;
  };

  OutputOpening() = default;
  OutputOpening(const OutputOpening&) = delete;
  OutputOpening& operator=(const OutputOpening&) = delete;
  ~OutputOpening();

  // Starts opening the default output at kOutputRate, as the first show would, when the layer
  // is the version the player was made for (a player that refuses to run opens nothing);
  // once it is open, `track` (when not empty) is opened as the load opens a file.
  void start(const QString& track = {});
  // Waits for the opening started (not for the track) and hands its outcome over, once;
  // nothing when none was started or it was handed over already (the caller opens the
  // output itself).
  std::optional<Outcome> take();
  // Waits for the opening and hands over the track it opened for `fileName`, once;
  // nothing for another name, or when none was opened (the caller opens the file itself).
  std::optional<OpenedTrack> takeTrack(const QString& fileName);
  // Frees a track opened ahead that no load took.
  void releaseTrack();

 private:
  void wait();

  std::thread thread_;
  std::future<std::optional<Outcome>> outcome_;
  QString trackName_;
  std::optional<OpenedTrack> track_;
};

}  // namespace tavro::player
