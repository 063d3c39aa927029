// The refresh tick's timer and its shown, resting and away states (see tick_scheduler.h).
#include "player/tick_scheduler.h"

namespace tavro::player {

TickScheduler::TickScheduler() {
  timer_.setInterval(kShownInterval);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
    if (hooks_.tick) hooks_.tick();
  });
}

TickScheduler::Clock::time_point TickScheduler::beginShownTick() {
  const auto tickAt = Clock::now();
  if (resting_) {
    resting_ = false;
    hooks_.catchUp((tickAt - restedAt_ + kShownTick / 2) / kShownTick - 1);
    timer_.start(kShownInterval);
  } else if (timer_.isActive() && timer_.interval() != kShownInterval) {
    timer_.start(kShownInterval);
  }
  return tickAt;
}

void TickScheduler::rest(Clock::time_point lastTick, int ticks) {
  resting_ = true;
  restedAt_ = lastTick;
  if (ticks < 0) {
    timer_.stop();
    return;
  }
  const auto due = lastTick + ticks * kShownTick;
  timer_.start(std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()));
}

void TickScheduler::wake() {
  if (!resting_) return;
  resting_ = false;
  if (!hooks_.canRun()) return;  // fitAway decides for a window away
  const auto now = Clock::now();
  const std::int64_t missed = (now - restedAt_) / kShownTick;
  hooks_.catchUp(missed);
  // The next tick falls where it would have fallen had the tick never rested.
  const auto next = restedAt_ + (missed + 1) * kShownTick;
  timer_.start(std::chrono::ceil<std::chrono::milliseconds>(next - now));
}

bool TickScheduler::fitShown() {
  if (!away_) {
    wake();
    return false;
  }
  away_ = false;
  timer_.stop();
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(kShownInterval);
  timer_.start();
  return true;
}

void TickScheduler::fitAway(bool watchEnd) {
  away_ = true;
  resting_ = false;
  if (!watchEnd) {
    timer_.stop();
    return;
  }
  if (timer_.isActive() && timer_.interval() == kHiddenInterval) return;
  timer_.stop();
  // Nothing here needs precision: the system may group the wake-up with others.
  timer_.setTimerType(Qt::CoarseTimer);
  timer_.setInterval(kHiddenInterval);
  timer_.start();
}

}  // namespace tavro::player
