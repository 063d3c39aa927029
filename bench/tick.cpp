// The cost of one refresh tick (level query, meter paint, marquee, position query, face
// paint and the transfer to the window), as a percentage of the 25 ms between ticks, and
// of a tick that changes what the face shows beside one that changes nothing.
//
// By default on Qt's offscreen platform, where the transfer is a copy in memory. With
// --x11 on a real X display, which the caller provides in DISPLAY, through Qt's xcb
// platform: every tick then ends with a round trip to the server, so its requests (the
// image put on the window) have been flushed and carried out before the next one
// starts, and the time measured includes the transfer and the server's work. For
// example, under an X server of its own:
//
//   Xvfb :73 -screen 0 1024x768x24 -nolisten tcp & DISPLAY=:73 build/bench/bench_tick --x11
//
// (or xvfb-run -a build/bench/bench_tick --x11). Run with --benchmark_repetitions=N for
// medians.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "audio/layer.h"
#include "player/logic/marquee.h"
#include "player/main_window.h"
#include "player/ui_seam.h"
#include "tests/common/fixtures.h"
#include "tests/support/main_window_probe.h"
#include "tests/support/transfer_counter.h"

namespace {

using tavro::player::MainWindow;
using tavro::testing::inside;

constexpr double kTickSeconds = 0.025;

// Boxes and dialogs answer at once: a benchmark must never wait on one.
class SilentUi final : public tavro::player::UiSeam {
 public:
  void errorBox(QWidget*, const QString&, const QString&) override {}
  QStringList openFiles(QWidget*, const QString&, const QStringList&) override { return {}; }
  QString openPicture(QWidget*) override { return {}; }
  std::optional<QColor> pickColor(QWidget*, const QColor&) override { return std::nullopt; }
  void endProcess(int) override {}
};

using Clock = std::chrono::steady_clock;

// Whether the run is on a real X display (--x11).
bool onX11 = false;

// The end of a transfer: on X the requests of a paint are flushed and the server has
// carried them out when its answer to a round trip comes back. A tick that sent
// nothing has nothing to wait for; offscreen the transfer has already
// happened.
void finishTransfer(const tavro::testing::TransferCounter& paints, int& seen) {
  if (paints.count() == seen) return;
  seen = paints.count();
  if (onX11) QGuiApplication::sync();
}

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Microseconds per tick of the last run of each kind of BM_TickInputs, wall-clock time and
// the process's CPU time (all its threads), for the summary at the end.
struct TickCost {
  double wall = 0;
  double cpu = 0;
};
std::map<int, TickCost> inputCosts;

// The wall-clock time of one iteration as a percentage of the 25 ms between ticks.
void SetBudgetShare(benchmark::State& state, Clock::time_point start) {
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  state.counters["budget_pct"] =
      benchmark::Counter(100.0 * seconds / kTickSeconds, benchmark::Counter::kAvgIterations);
}

enum class Track { None, Module, Stream };

// A shown, wide main window in a folder of its own, its timer stopped so that the
// benchmark alone drives the ticks.
struct Player {
  explicit Player(Track track, bool skinColours) {
    tavro::player::setUiSeam(&ui);
    window = std::make_unique<MainWindow>(dir.path(), QStringList{});
    window->show();
    inside(*window).tickTimer().stop();
    window->resize(136, 58);
    // Until the window is exposed a repaint draws nothing; the running program's is.
    // processEvents returns at once when nothing is pending: the wait is bounded in time,
    // not in turns, or a busy X server exposes the window after the bench has given up.
    QElapsedTimer waited;
    waited.start();
    while (!window->windowHandle()->isExposed() && waited.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(1);
    }
    if (!window->windowHandle()->isExposed()) std::abort();
    inside(*window).loopAction()->setChecked(true);
    inside(*window).skinColorsAction()->setChecked(skinColours);
    const std::string folder = dir.path().toStdString();
    if (track == Track::Module) {
      window->loadTrack(QString::fromStdString(
          tavro::fixtures::WriteModule(folder, tavro::fixtures::Format::Xm, "benchmark", 16, 64)));
    } else if (track == Track::Stream) {
      window->loadTrack(QString::fromStdString(tavro::fixtures::WriteTone(
          folder + "/A rather long title.wav", 44100, 2, 30.0, 0.8, SF_FORMAT_WAV | SF_FORMAT_PCM_16)));
    }
    inside(*window).tickTimer().stop();
  }
  ~Player() {
    window.reset();
    tavro::player::setUiSeam(nullptr);
  }

  SilentUi ui;
  QTemporaryDir dir;
  std::unique_ptr<MainWindow> window;
};

void BM_Tick(benchmark::State& state) {
  Player player(static_cast<Track>(state.range(0)), state.range(1) != 0);
  MainWindow& w = *player.window;
  const tavro::testing::TransferCounter paints(w);
  int seen = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    inside(w).onTick();
    finishTransfer(paints, seen);
    benchmark::DoNotOptimize(inside(w).view().faceBuffer().constBits());
  }
  SetBudgetShare(state, start);
  state.SetLabel(state.range(0) == 0 ? "nothing loaded" : state.range(0) == 1 ? "module" : "stream");
}
BENCHMARK(BM_Tick)
    ->ArgNames({"track", "skin"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({2, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The pieces of a tick with a stream playing, side by side with the whole.
void BM_TickPart(benchmark::State& state) {
  Player player(Track::Stream, state.range(1) != 0);
  MainWindow& w = *player.window;
  const DWORD channel = w.playback().channel();
  const tavro::testing::TransferCounter paints(w);
  int seen = 0;
  bool odd = false;
  const auto start = Clock::now();
  for (auto _ : state) {
    odd = !odd;
    switch (state.range(0)) {
      case 0:
        benchmark::DoNotOptimize(BASS_ChannelGetLevel(channel));
        break;
      case 1:
        benchmark::DoNotOptimize(BASS_ChannelGetPosition(channel));
        break;
      case 2:  // a new level every time, else nothing is composed
        inside(w).stripPanel().levels().left = odd ? 30 : 90;
        inside(w).paintMeter();
        break;
      case 3:  // a new volume every time, and the transfer of what it changed
        inside(w).playback().volume() = odd ? 40 : 60;
        inside(w).composeFace();
        finishTransfer(paints, seen);
        break;
      case 5:  // a new level every time and nothing else, as most ticks of a playing track
        inside(w).stripPanel().levels().left = odd ? 60 : 70;
        inside(w).stripPanel().levels().right = odd ? 50 : 45;
        inside(w).paintMeter();
        inside(w).composeFace();
        finishTransfer(paints, seen);
        break;
      default:  // the transfer of the whole finished face alone
        w.repaint();
        finishTransfer(paints, seen);
        break;
    }
  }
  SetBudgetShare(state, start);
  static const char* const kNames[] = {"level query",     "position query",
                                       "paintMeter",      "composeFace and its transfer",
                                       "window transfer", "a level change and its transfer"};
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_TickPart)
    ->ArgNames({"part", "skin"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({3, 0})
    ->Args({4, 0})
    ->Args({5, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// One step of the marquee with nothing loaded and the face wide, as the resting tick
// runs it ten times a second: the version text moves one character, the face is composed
// and what changed goes to the window. The last tick of each step's four.
void BM_MarqueeStep(benchmark::State& state) {
  Player player(Track::None, false);
  MainWindow& w = *player.window;
  const tavro::testing::TransferCounter paints(w);
  int seen = 0;
  inside(w).onTick();
  finishTransfer(paints, seen);
  const double cpu0 = processCpuSeconds();
  for (auto _ : state) {
    inside(w).display().delay() = tavro::player::kMarqueeStepTicks - 1;
    inside(w).onTick();
    finishTransfer(paints, seen);
  }
  const double cpu = processCpuSeconds() - cpu0;
  state.counters["process_cpu_us"] = benchmark::Counter(1e6 * cpu, benchmark::Counter::kAvgIterations);
  state.counters["transfers"] =
      benchmark::Counter(static_cast<double>(paints.count()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MarqueeStep)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A tick whose inputs are those of the last one, beside one that changes the display
// text, the volume and the meter's colour source on every tick (so the face and the
// meter are composed and sent each time), with nothing loaded and the face wide.
void BM_TickInputs(benchmark::State& state) {
  const bool changing = state.range(0) != 0;
  Player player(Track::None, false);
  MainWindow& w = *player.window;
  tavro::testing::PlaybackProbe playback = inside(w).playback();
  playback.trackTitle() = QStringLiteral("Quieto");  // short: no scrolling
  const tavro::testing::TransferCounter paints(w);
  int seen = 0;
  inside(w).onTick();
  finishTransfer(paints, seen);
  bool odd = false;
  const auto start = Clock::now();
  const double cpu0 = processCpuSeconds();
  for (auto _ : state) {
    if (changing) {
      odd = !odd;
      playback.trackTitle() = odd ? QStringLiteral("Alfa") : QStringLiteral("Beta");
      playback.volume() = odd ? 40 : 60;
      inside(w).skinColorsAction()->setChecked(odd);
    }
    inside(w).onTick();
    finishTransfer(paints, seen);
  }
  const double cpu = processCpuSeconds() - cpu0;
  SetBudgetShare(state, start);
  const double n = static_cast<double>(state.iterations());
  inputCosts[changing ? 1 : 0] = {
      .wall = 1e6 * std::chrono::duration<double>(Clock::now() - start).count() / n,
      .cpu = 1e6 * cpu / n,
  };
  state.counters["process_cpu_us"] = benchmark::Counter(1e6 * cpu, benchmark::Counter::kAvgIterations);
  state.SetLabel(changing ? "changing tick" : "unchanged tick");
}
BENCHMARK(BM_TickInputs)
    ->ArgNames({"changing"})
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The two kinds of BM_TickInputs as shares of the 25 ms budget and against each other.
void printInputSummary() {
  if (inputCosts.size() != 2) return;
  const TickCost& same = inputCosts[0];
  const TickCost& changed = inputCosts[1];
  const double budget = 1e6 * kTickSeconds;
  std::printf(
      "\nTick on %s: unchanged %.2f us wall (%.3f %% of 25 ms), %.2f us CPU (%.3f %%);"
      " changing %.2f us wall (%.3f %%), %.2f us CPU (%.3f %%);"
      " changing / unchanged: %.1f x wall, %.1f x CPU\n",
      onX11 ? "X11 (xcb, round trip per tick)" : "offscreen", same.wall, 100 * same.wall / budget, same.cpu,
      100 * same.cpu / budget, changed.wall, 100 * changed.wall / budget, changed.cpu,
      100 * changed.cpu / budget, changed.wall / same.wall, changed.cpu / same.cpu);
}

}  // namespace

int main(int argc, char** argv) {
  // --x11: the xcb platform on the display named by DISPLAY.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--x11") != 0) continue;
    onX11 = true;
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    break;
  }
  if (onX11) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
      std::fprintf(stderr, "--x11 needs an X display in DISPLAY (for example an Xvfb started for the run)\n");
      return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
  } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printInputSummary();
  return 0;
}
