// The cost of one refresh tick (level query, meter paint, marquee, position query, face
// paint and the transfer to the window) on the offscreen platform, as a percentage of
// the 25 ms between ticks. Run with --benchmark_repetitions=N for medians.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "audio/layer.h"
#include "player/main_window.h"
#include "player/ui_seam.h"
#include "tests/common/fixtures.h"
#include "tests/support/main_window_probe.h"

namespace {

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
    for (int i = 0; i < 1000 && !window->windowHandle()->isExposed(); ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
  const auto start = Clock::now();
  for (auto _ : state) {
    inside(w).onTick();
    benchmark::DoNotOptimize(inside(w).state().faceBuffer.constBits());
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
  const DWORD channel = inside(w).state().musicHandle + inside(w).state().streamHandle;
  const auto start = Clock::now();
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0:
        benchmark::DoNotOptimize(BASS_ChannelGetLevel(channel));
        break;
      case 1:
        benchmark::DoNotOptimize(BASS_ChannelGetPosition(channel));
        break;
      case 2:
        inside(w).paintMeter();
        break;
      case 3:
        inside(w).composeFace();
        break;
      default:  // the transfer of the finished face alone
        w.repaint();
        break;
    }
  }
  SetBudgetShare(state, start);
  static const char* const kNames[] = {"level query", "position query", "paintMeter", "composeFace",
                                       "window transfer"};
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
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
