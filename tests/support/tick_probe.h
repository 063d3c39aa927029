// The tests' window into the tick's scheduler: its timer, which a case stops to run ticks
// by hand, and the time of the rest's last tick, which a case moves into the past. Only
// tests include this header.
#pragma once

#include "player/tick_scheduler.h"

namespace tavro::testing {

class TickProbe {
 public:
  explicit TickProbe(player::TickScheduler& tick) : t_(tick) {}

  QTimer& timer() const { return t_.timer_; }
  player::TickScheduler::Clock::time_point& restedAt() const { return t_.restedAt_; }

 private:
  player::TickScheduler& t_;
};

}  // namespace tavro::testing
