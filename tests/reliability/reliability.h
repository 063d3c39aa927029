// What the reliability tests share: a watchdog that ends the process when a call does
// not return in time (a hang must fail the test, not stall the run), the process's
// resident memory, the length of the endurance runs, and settings-file comparisons.
#pragma once

#include <QByteArray>
#include <QList>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace tavro::reliability {

// While alive, ends the process with a message on stderr if it is not destroyed within
// `seconds`: wrap any call that must return promptly in one.
class Deadline {
 public:
  Deadline(std::string what, double seconds) : what_(std::move(what)) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    watcher_ = std::thread([this, limit, seconds] {
      std::unique_lock lock(mutex_);
      if (!done_cv_.wait_until(lock, limit, [this] { return done_; })) {
        std::fprintf(stderr, "HANG: %s did not return within %.1f s\n", what_.c_str(), seconds);
        std::fflush(stderr);
        std::abort();
      }
    });
  }
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    watcher_.join();
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  std::string what_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread watcher_;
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
