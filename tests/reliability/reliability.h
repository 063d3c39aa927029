// What the reliability tests share: a watchdog that ends the process when a call does
// not return in time (a hang must fail the test, not stall the run), the process's
// resident memory, the length of the endurance runs, and settings-file comparisons.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace tavro::reliability {

// Lets the window run (ticks, painting, the output) for `ms` milliseconds.
inline void RunFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents();
    QThread::msleep(2);
  }
}

// One thread that ends the process, with a message on stderr, when the time a Deadline
// gave a call runs out: a hang must fail the test, not stall the run.
class Watchdog {
 public:
  static Watchdog& Instance() {
    static Watchdog watchdog;
    return watchdog;
  }
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  // Arms the watchdog for `what`; returns what it watched before (to be restored).
  struct Watch {
    std::string what;
    std::chrono::steady_clock::time_point until;
    double seconds = 0;
    bool armed = false;
  };
  Watch Arm(std::string what, double seconds) {
    std::lock_guard lock(mutex_);
    Watch previous = watch_;
    watch_ = {
        std::move(what),
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(seconds)),
        seconds, true};
    wake_.notify_all();
    return previous;
  }
  void Restore(Watch previous) {
    std::lock_guard lock(mutex_);
    watch_ = std::move(previous);
    wake_.notify_all();
  }

 private:
  Watchdog() : thread_([this] { Run(); }) {}
  void Run() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
      if (!watch_.armed) {
        wake_.wait(lock);
      } else if (wake_.wait_until(lock, watch_.until) == std::cv_status::timeout && watch_.armed &&
                 std::chrono::steady_clock::now() >= watch_.until) {
        std::fprintf(stderr, "HANG: %s did not return within %.1f s\n", watch_.what.c_str(), watch_.seconds);
        std::fflush(stderr);
        std::abort();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  Watch watch_;
  bool quit_ = false;
  std::thread thread_;
};

// While alive, the process ends if it is not destroyed within `seconds`: wrap any call
// that must return promptly in one. Deadlines nest; the innermost one counts.
class Deadline {
 public:
  Deadline(std::string what, double seconds)
      : previous_(Watchdog::Instance().Arm(std::move(what), seconds)) {}
  ~Deadline() { Watchdog::Instance().Restore(std::move(previous_)); }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  Watchdog::Watch previous_;
};

// The process's resident memory in KiB (VmRSS of /proc/self/status), 0 if unknown.
inline long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// AddressSanitizer keeps freed memory in quarantine, so resident memory grows with every
// allocation there and says nothing about leaks; its leak checker reports those instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kResidentMemoryMeaningful = false;
#else
constexpr bool kResidentMemoryMeaningful = true;
#endif
#else
constexpr bool kResidentMemoryMeaningful = true;
#endif

// Seconds of audio each endurance run plays: TAVRO_ENDURANCE_SECONDS when set (7200 for
// the full two hours), else `fallback`.
inline double EnduranceSeconds(double fallback) {
  const char* env = std::getenv("TAVRO_ENDURANCE_SECONDS");
  if (env == nullptr || *env == '\0') return fallback;
  const double seconds = std::strtod(env, nullptr);
  return seconds > 0 ? seconds : fallback;
}

// Load-and-free cycles of the cycle tests: TAVRO_ENDURANCE_CYCLES when set, else `fallback`.
inline int EnduranceCycles(int fallback) {
  const char* env = std::getenv("TAVRO_ENDURANCE_CYCLES");
  if (env == nullptr || *env == '\0') return fallback;
  const long cycles = std::strtol(env, nullptr, 10);
  return cycles > 0 ? int(cycles) : fallback;
}

// The lines of a settings file without those of `key` (any case, spaces around it
// allowed), line endings kept, so two files can be compared but for that key.
inline QList<QByteArray> LinesWithout(const QByteArray& ini, const QByteArray& key) {
  QList<QByteArray> kept;
  qsizetype pos = 0;
  while (pos < ini.size()) {
    qsizetype nl = ini.indexOf('\n', pos);
    const qsizetype next = nl < 0 ? ini.size() : nl + 1;
    const QByteArray line = ini.mid(pos, next - pos);
    const qsizetype eq = line.indexOf('=');
    const bool isKey = eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0;
    if (!isKey) kept.push_back(line);
    pos = next;
  }
  return kept;
}

}  // namespace tavro::reliability
