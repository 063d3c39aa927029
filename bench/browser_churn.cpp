// How long the playlist browser holds the GUI thread up at most while thousands of files
// appear in and vanish from the folder it shows: the face's 25 ms tick runs on the same
// thread, so a long stretch of work between two ticks is a stall of the face and the
// meter. Measured as the thread's own processor time between two ticks of a 25 ms timer
// (a machine that leaves the thread waiting for a processor lengthens the pauses, not the
// work), 5000 files written and then removed by another thread. The figure is the median
// over the repetitions of the longest such stretch; the target is 100 ms (four ticks),
// and the program exits with 2 when the median is over it.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_browser_churn [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "browser/playlist_browser.h"

namespace {

using tavro::browser::PlaylistBrowser;

constexpr int kFiles = 5000;
constexpr double kTargetMs = 100;
std::vector<double> longestComing;
std::vector<double> longestGoing;

double threadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

// Runs the event loop for `ms`, asleep between events.
void runFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

template <class F>
bool waitFor(F done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    runFor(10);
  }
  return true;
}

void BM_FilesComeAndGo(benchmark::State& state) {
  QTemporaryDir dir;
  PlaylistBrowser list;
  list.show();
  runFor(200);  // the window shown and its controls made
  if (!dir.isValid() || !list.setDirectory(dir.path())) {
    state.SkipWithError("no folder or no window");
    return;
  }
  runFor(500);
  const QString folder = dir.path();
  const auto name = [&](int i) {
    return folder + QStringLiteral("/track%1.xm").arg(i, 4, 10, QLatin1Char('0'));
  };
  double last = -1;
  double longest = 0;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(25);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const double now = threadMs();
    if (last >= 0) longest = std::max(longest, now - last);
    last = now;
  });
  for (auto _ : state) {
    last = -1;
    longest = 0;
    tick.start();
    std::atomic<bool> done{false};
    std::thread writer([&] {
      for (int i = 0; i < kFiles; ++i) {
        QFile f(name(i));
        if (f.open(QIODevice::WriteOnly)) f.write("x");
      }
      done = true;
    });
    const bool appeared = waitFor([&] { return done && list.fileCount() == kFiles; }, 60000);
    writer.join();
    const double coming = longest;
    longest = 0;
    done = false;
    std::thread remover([&] {
      for (int i = 0; i < kFiles; ++i) QFile::remove(name(i));
      done = true;
    });
    const bool vanished = waitFor([&] { return done && list.fileCount() == 0; }, 60000);
    remover.join();
    tick.stop();
    if (!appeared || !vanished) {
      state.SkipWithError("the list did not follow the folder");
      return;
    }
    longestComing.push_back(coming);
    longestGoing.push_back(longest);
    state.counters["coming_ms"] = coming;
    state.counters["going_ms"] = longest;
  }
}
BENCHMARK(BM_FilesComeAndGo)->Iterations(1)->Unit(benchmark::kMillisecond);

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (longestComing.empty()) return 1;
  const double coming = median(longestComing);
  const double going = median(longestGoing);
  std::printf(
      "longest work between two ticks, median of %zu: %.0f ms as the files came, %.0f ms as they went"
      " (target %.0f ms) %s\n",
      longestComing.size(), coming, going, kTargetMs,
      coming <= kTargetMs && going <= kTargetMs ? "met" : "OVER");
  return coming <= kTargetMs && going <= kTargetMs ? 0 : 2;
}
