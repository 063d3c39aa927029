// The audio output opened ahead: the start-up opens the default output on a thread of its
// own while the program connects to the display and builds its window, which takes as
// long again, and the window's first show takes the outcome where it would have opened
// the output itself.
#pragma once

#include <optional>
#include <thread>

namespace tavro::player {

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

  // Starts opening the default output at 48000 Hz, as the first show would, when the layer
  // is the version the player was made for (a player that refuses to run opens nothing).
  void start();
  // Waits for the opening started and hands its outcome over, once; nothing when none was
  // started or it was handed over already (the caller opens the output itself).
  std::optional<Outcome> take();

 private:
  std::thread thread_;
  std::optional<Outcome> outcome_;
};

}  // namespace tavro::player
