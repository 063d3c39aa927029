// Mixing through the playback layer against the bare libraries, side by side in one run:
// a module mixed with testing::Mix (no device) against a plain libopenmpt render of the
// same module with the same settings, and an mp3 decoded, resampled to 48000 Hz and
// mixed by the layer against a plain libsndfile decode of the same file. Every iteration
// is 0.1 s of audio; CPU time is the whole process's, so the layer's decoder thread
// counts. Each runs five times, in random order among the others; the two ratios of
// the medians are printed at the end (targets: 1.05 and 1.5).
//
// Uses real module music from Debian's game-data packages when installed
// (pekka-kana-2-data, circuslinux-data), a fixture module otherwise.
#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.hpp>
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <streambuf>

#include "audio/bass.h"
#include "audio/testing.h"
#include "tests/common/fixtures.h"

namespace {

constexpr int kRate = 48000;
constexpr int kOutFrames = 4800;  // 0.1 s at 48000 Hz
constexpr int kMp3Rate = 44100;
constexpr int kMp3Frames = 4410;  // 0.1 s at 44100 Hz

const std::filesystem::path& WorkDir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("tavro-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

const std::string& ModulePath() {
  static const std::string path = [] {
    for (const char* candidate : {"/usr/share/games/pekka-kana-2/data/music/song01.xm",
                                  "/usr/share/games/circuslinux/data/music/kaupunki.mod"}) {
      if (std::filesystem::exists(candidate)) return std::string(candidate);
    }
    return tavro::fixtures::WriteModule(WorkDir().string(), tavro::fixtures::Format::Xm, "bench", 64, 64);
  }();
  return path;
}

const std::string& Mp3Path() {
  static const std::string path = tavro::fixtures::WriteTone((WorkDir() / "bench.mp3").string(), kMp3Rate, 2, 20.0,
                                                             0.5, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
  return path;
}

class NullBuffer final : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

void BM_ModuleBareLibopenmpt(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = tavro::fixtures::ReadBytes(ModulePath());
  NullBuffer sink;
  std::ostream log(&sink);
  // The settings the layer uses.
  openmpt::module m(bytes, log, {{"seek.sync_samples", "1"}, {"play.at_end", "stop"}});
  m.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, -1);
  m.set_repeat_count(-1);
  // Rendered in blocks of the output's size, as a player on SDL's callback renders.
  const int block = int(state.range(0));
  std::vector<float> out(std::size_t(kOutFrames) * 2);
  for (auto _ : state) {
    for (int done = 0; done < kOutFrames; done += block) {
      m.read_interleaved_stereo(kRate, std::size_t(std::min(block, kOutFrames - done)), out.data() + 2 * done);
    }
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_ModuleThroughLayer(benchmark::State& state) {
  if (!BASS_Init(AUDIO_DEVICE_NONE, kRate, 0, nullptr)) state.SkipWithError("BASS_Init failed");
  const HMUSIC h = BASS_MusicLoad(AUDIO_FALSE, ModulePath().c_str(), 0, 0, 0x2201);
  if (!h || !BASS_MusicPlayEx(h, 0, PLAY_FLAG_LOOP, AUDIO_FALSE)) state.SkipWithError("module did not load");
  std::vector<std::int16_t> out(std::size_t(kOutFrames) * 2);
  for (auto _ : state) {
    tavro::audio::testing::Mix(out.data(), kOutFrames);
    benchmark::DoNotOptimize(out.data());
  }
  BASS_Free();
}

void BM_Mp3BareLibsndfile(benchmark::State& state) {
  SF_INFO info{};
  SNDFILE* f = sf_open(Mp3Path().c_str(), SFM_READ, &info);
  if (!f) {
    state.SkipWithError("mp3 did not open");
    return;
  }
  std::vector<float> buf(std::size_t(kMp3Frames) * std::size_t(info.channels));
  for (auto _ : state) {
    if (sf_readf_float(f, buf.data(), kMp3Frames) < kMp3Frames) sf_seek(f, 0, SEEK_SET);
    benchmark::DoNotOptimize(buf.data());
  }
  sf_close(f);
}

void BM_Mp3ThroughLayer(benchmark::State& state) {
  if (!BASS_Init(AUDIO_DEVICE_NONE, kRate, 0, nullptr)) state.SkipWithError("BASS_Init failed");
  const HSTREAM h = BASS_StreamCreateFile(AUDIO_FALSE, Mp3Path().c_str(), 0, 0, 0);
  if (!h || !BASS_StreamPlay(h, AUDIO_FALSE, PLAY_FLAG_LOOP)) state.SkipWithError("mp3 did not open");
  std::vector<std::int16_t> out(std::size_t(kOutFrames) * 2);
  for (auto _ : state) {
    tavro::audio::testing::Mix(out.data(), kOutFrames);
    benchmark::DoNotOptimize(out.data());
  }
  BASS_Free();
}

BENCHMARK(BM_ModuleBareLibopenmpt)->Arg(1024)->Arg(kOutFrames)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(BM_ModuleThroughLayer)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(BM_Mp3BareLibsndfile)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(BM_Mp3ThroughLayer)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5);

// The console report, plus the CPU time of each benchmark for the ratios.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions, the median; otherwise the one run.
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      cpu_[name] = run.GetAdjustedCPUTime();
    }
  }
  void PrintRatio(const char* what, const std::string& layer, const std::string& bare, double target) const {
    const auto l = cpu_.find(layer), b = cpu_.find(bare);
    if (l == cpu_.end() || b == cpu_.end() || b->second <= 0) return;
    const double ratio = l->second / b->second;
    std::printf("%s: layer / bare CPU = %.3f (target <= %.2f) %s\n", what, ratio, target, ratio <= target ? "ok" : "OVER");
  }

 private:
  std::map<std::string, double> cpu_;
};

}  // namespace

int main(int argc, char** argv) {
  // Repetitions of the four benchmarks run in random order, so that the machine's load
  // falls on the layer and the bare libraries alike.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  std::printf("module: %s\n", ModulePath().c_str());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("module", "BM_ModuleThroughLayer", "BM_ModuleBareLibopenmpt/1024", 1.05);
  reporter.PrintRatio("mp3", "BM_Mp3ThroughLayer", "BM_Mp3BareLibsndfile", 1.5);
  std::error_code ec;
  std::filesystem::remove_all(WorkDir(), ec);
  benchmark::Shutdown();
  return 0;
}
