// When the refresh tick runs: every 25 ms while the face is shown; resting, while nothing
// but an event can change the face, until an event or the marquee's next step; while the
// window is away, every fifth of a second only to watch for a track's end, or not at all.
// It owns the tick's timer and those states; the main window says what the tick does
// (refresh_tick.cpp) and decides, from the playback, which of the states applies.
#pragma once

#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>

namespace tavro::testing {
class TickProbe;
}

namespace tavro::player {

class TickScheduler {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kShownInterval = 25;
  static constexpr std::chrono::milliseconds kShownTick{kShownInterval};
  // A list goes on to its next file at most this long after a track ends by itself.
  static constexpr int kHiddenInterval = 200;

  struct Hooks {
    // The tick itself.
    std::function<void()> tick;
    // Whether a woken tick may run: the face is shown and the player not shut down.
    std::function<bool()> canRun;
    // The marquee brought to where `ticks` ticks left out would have taken it.
    std::function<void(std::int64_t ticks)> catchUp;
  };

  TickScheduler();
  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  void start() { timer_.start(); }
  void stop() { timer_.stop(); }
  bool isActive() const { return timer_.isActive(); }
  bool resting() const { return resting_; }

  // A tick with the face shown begins: the end of a rest (until the marquee's next step,
  // or a tick run by hand) catches up the ticks the rest left out, and the first tick
  // after a wake, which came between two ticks, takes up the 25 ms again. Gives the
  // tick's time.
  Clock::time_point beginShownTick();
  // The tick rests after `lastTick`: for `ticks` ticks, or until an event when negative.
  void rest(Clock::time_point lastTick, int ticks);
  // Sets a resting tick going again on the 25 ms grid it left, the marquee first caught up.
  void wake();
  // The face is shown: a resting tick wakes; a tick that was away takes up the 25 ms at
  // once, and then true, for the window to read and draw what it shows now.
  bool fitShown();
  // The window is away: the tick watches for a track's end (`watchEnd`), or stops.
  void fitAway(bool watchEnd);

 private:
  friend class tavro::testing::TickProbe;

  QTimer timer_;
  Hooks hooks_;
  bool away_ = false;           // the window is away and the tick off its 25 ms rhythm
  bool resting_ = false;        // the window is shown and the tick rests
  Clock::time_point restedAt_;  // the last tick before the rest
};

}  // namespace tavro::player
