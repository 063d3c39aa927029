// The playback layer measured side by side with the bare libraries in one run, and what
// it costs while nothing plays. Exits non-zero when a target is missed.
// - Mixing: a module mixed with testing::Mix (no device) against a plain libopenmpt
//   render of the same module with the same settings; an mp3 decoded, resampled to
//   48000 Hz and mixed by the layer against a plain libsndfile decode plus libsoxr with
//   the layer's recipe (and, at 48000 Hz, where nothing is resampled, against the plain
//   decode). Without a device the layer decodes inside testing::Mix, through the same
//   code its decoder thread runs. Every iteration is 0.1 s of audio; CPU time is the
//   whole process's. Each runs seven times, in random order among the others; the
//   ratios of the least CPU times are checked (targets: 1.05 and 1.5). What libsoxr's
//   cheaper recipes would save is printed beside them.
// - At rest (SDL's dummy driver): wake-ups per second of every thread but the caller's
//   with nothing loaded, paused, stopped and after a track has ended (target: at most
//   one); the silence SDL's disk driver is given before a module played 0.2 s after the
//   output opened (target: under one device buffer); and the resident memory the layer
//   keeps, and its peak, per byte of a module file of 8 MiB (a small module with
//   padding behind it, of which libopenmpt keeps nothing; target: at most 0.2 kept).
//
// Uses real module music from Debian's game-data packages when installed
// (pekka-kana-2-data, circuslinux-data), a fixture module otherwise.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <soxr.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <libopenmpt/libopenmpt.hpp>
#include <map>
#include <ostream>
#include <streambuf>
#include <thread>

#include "audio/layer.h"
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

// The least CPU time of the repetitions: the machine's other load only ever adds time.
double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

class NullBuffer final : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

// A 20-second stereo mp3 at `rate` Hz of the benchmark's module music rendered by
// libopenmpt and encoded by libsndfile, written once. Music rather than a plain tone:
// the decoder's work grows with what the frames carry, and a tone's frames carry
// almost nothing, which would make the decode look several times cheaper than it is
// for real files.
const std::string& Mp3Path(int rate) {
  static std::map<int, std::string> paths;
  auto it = paths.find(rate);
  if (it == paths.end()) {
    const std::string path = (WorkDir() / ("bench" + std::to_string(rate) + ".mp3")).string();
    NullBuffer sink;
    std::ostream log(&sink);
    openmpt::module m(tavro::fixtures::ReadBytes(ModulePath()), log);
    m.set_repeat_count(-1);
    const std::size_t frames = std::size_t(rate) * 20;
    std::vector<float> pcm(frames * 2);
    m.read_interleaved_stereo(rate, frames, pcm.data());
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (f == nullptr || sf_writef_float(f, pcm.data(), sf_count_t(frames)) != sf_count_t(frames)) {
      std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), sf_strerror(f));
      std::exit(1);
    }
    sf_close(f);
    it = paths.emplace(rate, path).first;
  }
  return it->second;
}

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
      m.read_interleaved_stereo(kRate, std::size_t(std::min(block, kOutFrames - done)),
                                out.data() + 2 * done);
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

// Plain decoding of 0.1 s per iteration.
void BM_Mp3BareLibsndfile(benchmark::State& state) {
  const int rate = int(state.range(0));
  SF_INFO info{};
  SNDFILE* f = sf_open(Mp3Path(rate).c_str(), SFM_READ, &info);
  if (!f) {
    state.SkipWithError("mp3 did not open");
    return;
  }
  const int frames = rate / 10;
  std::vector<float> buf(std::size_t(frames) * std::size_t(info.channels));
  for (auto _ : state) {
    if (sf_readf_float(f, buf.data(), frames) < frames) sf_seek(f, 0, SEEK_SET);
    benchmark::DoNotOptimize(buf.data());
  }
  sf_close(f);
}

// Decoding and resampling to 48000 Hz with libsoxr configured as the layer configures it
// (planes, the recipe of the second argument: 16-bit is the layer's), without the layer:
// what the layer's own work is measured against, and what libsoxr's cheaper recipes
// would save.
void BM_Mp3BareDecodeAndResample(benchmark::State& state) {
  const int rate = int(state.range(0));
  SF_INFO info{};
  SNDFILE* f = sf_open(Mp3Path(rate).c_str(), SFM_READ, &info);
  if (!f || info.channels != 2) {
    state.SkipWithError("mp3 did not open");
    return;
  }
  soxr_error_t error = nullptr;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
  const soxr_quality_spec_t quality = soxr_quality_spec(static_cast<unsigned long>(state.range(1)), 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_t soxr = soxr_create(rate, kRate, 2, &error, &io, &quality, &runtime);
  if (error != nullptr || soxr == nullptr) {
    state.SkipWithError("libsoxr refused the recipe");
    sf_close(f);
    return;
  }
  const int frames = rate / 10;
  std::vector<float> buf(std::size_t(frames) * 2);
  std::vector<float> left(std::size_t(frames), 0.0f);
  std::vector<float> right(std::size_t(frames), 0.0f);
  std::vector<float> outLeft(kOutFrames * 2), outRight(kOutFrames * 2);
  for (auto _ : state) {
    if (sf_readf_float(f, buf.data(), frames) < frames) sf_seek(f, 0, SEEK_SET);
    for (int i = 0; i < frames; ++i) {
      left[std::size_t(i)] = buf[std::size_t(2 * i)];
      right[std::size_t(i)] = buf[std::size_t(2 * i + 1)];
    }
    const float* in[2] = {left.data(), right.data()};
    float* out[2] = {outLeft.data(), outRight.data()};
    std::size_t used = 0, made = 0;
    soxr_process(soxr, in, std::size_t(frames), &used, out, outLeft.size(), &made);
    benchmark::DoNotOptimize(outLeft.data());
  }
  soxr_delete(soxr);
  sf_close(f);
}

void BM_Mp3ThroughLayer(benchmark::State& state) {
  const int rate = int(state.range(0));
  if (!BASS_Init(AUDIO_DEVICE_NONE, kRate, 0, nullptr)) state.SkipWithError("BASS_Init failed");
  const HSTREAM h = BASS_StreamCreateFile(AUDIO_FALSE, Mp3Path(rate).c_str(), 0, 0, 0);
  if (!h || !BASS_StreamPlay(h, AUDIO_FALSE, PLAY_FLAG_LOOP)) state.SkipWithError("mp3 did not open");
  std::vector<std::int16_t> out(std::size_t(kOutFrames) * 2);
  for (auto _ : state) {
    tavro::audio::testing::Mix(out.data(), kOutFrames);
    benchmark::DoNotOptimize(out.data());
  }
  BASS_Free();
}

// Registers `fn` under its own name (the ratios look it up by it); every benchmark
// measures the whole process's CPU and keeps the least of 7 repetitions.
benchmark::internal::Benchmark* Measured(const char* name, void (*fn)(benchmark::State&)) {
  return benchmark::RegisterBenchmark(name, fn)
      ->MeasureProcessCPUTime()
      ->Unit(benchmark::kMicrosecond)
      ->MinTime(1.0)
      ->Repetitions(7)
      ->ComputeStatistics("min", Min);
}

void RegisterBenchmarks() {
  Measured("BM_ModuleBareLibopenmpt", BM_ModuleBareLibopenmpt)->Arg(1024)->Arg(kOutFrames);
  Measured("BM_ModuleThroughLayer", BM_ModuleThroughLayer);
  Measured("BM_Mp3BareLibsndfile", BM_Mp3BareLibsndfile)->Arg(44100)->Arg(48000);
  Measured("BM_Mp3BareDecodeAndResample", BM_Mp3BareDecodeAndResample)
      ->Args({44100, SOXR_HQ})
      ->Args({44100, SOXR_16_BITQ})
      ->Args({44100, SOXR_MQ})
      ->Args({44100, SOXR_LQ})
      ->Args({44100, SOXR_QQ});
  Measured("BM_Mp3ThroughLayer", BM_Mp3ThroughLayer)->Arg(44100)->Arg(48000);
}

// The console report, plus the CPU time of each benchmark for the ratios.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions, the least time; otherwise the one run.
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "min") continue;
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      cpu_[name] = run.GetAdjustedCPUTime();
    }
  }
  // Prints the ratio of `layer` to `bare`; false when it is over a target (0: none).
  bool PrintRatio(const char* what, const std::string& layer, const std::string& bare, double target) const {
    const auto l = cpu_.find(layer), b = cpu_.find(bare);
    if (l == cpu_.end() || b == cpu_.end() || b->second <= 0) {
      std::printf("%s: not measured\n", what);
      return target == 0;
    }
    const double ratio = l->second / b->second;
    if (target == 0) {
      std::printf("%s: CPU ratio %.3f\n", what, ratio);
      return true;
    }
    std::printf("%s: CPU ratio %.3f (target <= %.2f) %s\n", what, ratio, target,
                ratio <= target ? "ok" : "OVER");
    return ratio <= target;
  }

 private:
  std::map<std::string, double> cpu_;
};

// Voluntary context switches (wake-ups after a wait) of every thread but the caller's,
// since the process began: the process's totals keep the counts of threads that have
// ended, so a thread that ends inside a window still counts what it did there.
long long OtherThreadsWakeUps() {
  rusage process{}, caller{};
  ::getrusage(RUSAGE_SELF, &process);
  ::getrusage(RUSAGE_THREAD, &caller);
  return process.ru_nvcsw - caller.ru_nvcsw;
}

double WakeUpsPerSecond(std::chrono::milliseconds settle = std::chrono::milliseconds(800)) {
  using namespace std::chrono_literals;
  // The output closes a moment after the last sound (the device Init opens waits half a
  // second for a first Play).
  std::this_thread::sleep_for(settle);
  const long long before = OtherThreadsWakeUps();
  std::this_thread::sleep_for(2s);
  return double(OtherThreadsWakeUps() - before) / 2.0;
}

// The count must see a thread that wakes inside the window and ends there (the layer's
// threads do when the output closes): one that sleeps 100 times and ends halfway
// through; false when it is not seen.
bool WakeUpCountSeesEndedThreads() {
  using namespace std::chrono_literals;
  constexpr int kWakes = 100;
  std::thread probe([] {
    std::this_thread::sleep_for(300ms);
    for (int i = 0; i < kWakes; ++i) std::this_thread::sleep_for(2ms);
  });
  const double perSecond = WakeUpsPerSecond(0ms);
  probe.join();
  const bool ok = perSecond * 2 >= kWakes;
  std::printf("wake-up count: a thread that slept %d times and ended inside the window counted %.0f %s\n",
              kWakes, perSecond * 2, ok ? "ok" : "MISSED");
  return ok;
}

// Wake-ups per second at rest, on SDL's dummy driver; false on a miss.
bool MeasureRest() {
  using namespace std::chrono_literals;
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!BASS_Init(AUDIO_DEVICE_DEFAULT, kRate, 0, nullptr)) {
    std::printf("at rest: the dummy output did not open (%d)\n", BASS_ErrorGetCode());
    return false;
  }
  bool ok = WakeUpCountSeesEndedThreads();
  const auto report = [&](const char* what) {
    const double perSecond = WakeUpsPerSecond();
    std::printf("at rest, %s: %.1f wake-ups a second (target <= 1) %s\n", what, perSecond,
                perSecond <= 1 ? "ok" : "OVER");
    ok = ok && perSecond <= 1;
  };
  report("nothing loaded");
  const std::string shortModule =
      tavro::fixtures::WriteModule(WorkDir().string(), tavro::fixtures::Format::Xm, "short", 2, 16, {2, 250});
  const HSTREAM stream = BASS_StreamCreateFile(AUDIO_FALSE, Mp3Path(44100).c_str(), 0, 0, 0);
  const HMUSIC music = BASS_MusicLoad(AUDIO_FALSE, shortModule.c_str(), 0, 0, 0x2201);
  BASS_StreamPlay(stream, AUDIO_FALSE, 0);
  std::this_thread::sleep_for(300ms);
  BASS_Pause();
  report("paused");
  BASS_Start();
  std::this_thread::sleep_for(300ms);
  BASS_Stop();
  report("stopped");
  BASS_Start();
  BASS_MusicPlayEx(music, 0, 0, AUDIO_FALSE);
  std::this_thread::sleep_for(1s);  // 32 rows of 20 ms
  report("after a track's end");
  BASS_Free();
  return ok;
}

// Frames of silence SDL's disk driver was given before the music; false on a miss.
bool MeasureSilenceBeforeSound() {
  using namespace std::chrono_literals;
  const std::string capture = (WorkDir() / "capture.raw").string();
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  const bool opened = BASS_Init(AUDIO_DEVICE_DEFAULT, kRate, 0, nullptr);
  if (opened) {
    std::this_thread::sleep_for(200ms);  // the rest of a start-up
    const HMUSIC h = BASS_MusicLoad(AUDIO_FALSE, ModulePath().c_str(), 0, 0, 0x2201);
    BASS_MusicPlayEx(h, 0, 0, AUDIO_FALSE);
    std::this_thread::sleep_for(500ms);
    BASS_Free();
  }
  ::unsetenv("SDL_DISKAUDIOFILE");
  const std::vector<std::uint8_t> raw = tavro::fixtures::ReadBytes(capture);
  std::vector<std::int16_t> s(raw.size() / 2);
  if (!s.empty()) std::memcpy(s.data(), raw.data(), s.size() * 2);
  std::size_t frame = 0;
  while (2 * frame + 1 < s.size() && std::abs(s[2 * frame]) + std::abs(s[2 * frame + 1]) <= 64) ++frame;
  if (!opened || 2 * frame + 1 >= s.size()) {
    std::printf("silence before the first sound: no sound captured\n");
    return false;
  }
  const bool ok = frame < 2048;
  std::printf("silence before the first sound: %zu frames, %.1f ms (target < 2048 frames) %s\n", frame,
              double(frame) * 1000.0 / kRate, ok ? "ok" : "OVER");
  return ok;
}

// VmRSS and VmHWM of this process, in bytes.
std::pair<double, double> ResidentAndPeak() {
  std::ifstream status("/proc/self/status");
  double rss = 0, hwm = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) rss = std::atof(line.c_str() + 6) * 1024;
    if (line.rfind("VmHWM:", 0) == 0) hwm = std::atof(line.c_str() + 6) * 1024;
  }
  return {rss, hwm};
}

// Resident memory kept, and the peak, per byte of a padded module file; false on a miss.
bool MeasureModuleMemory() {
  const std::string path =
      tavro::fixtures::WriteModule(WorkDir().string(), tavro::fixtures::Format::Xm, "padded", 2, 16);
  const double fileBytes = double(8u << 20);
  std::filesystem::resize_file(path, std::uintmax_t(fileBytes));
  if (!BASS_Init(AUDIO_DEVICE_NONE, kRate, 0, nullptr)) return false;
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
  const auto [rssBefore, hwmBefore] = ResidentAndPeak();
  const HMUSIC h = BASS_MusicLoad(AUDIO_FALSE, path.c_str(), 0, 0, 0x2201);
  const auto [rssAfter, hwmAfter] = ResidentAndPeak();
  BASS_Free();
  if (h == 0) {
    std::printf("module memory: the padded module did not load (%d)\n", BASS_ErrorGetCode());
    return false;
  }
  const double kept = (rssAfter - rssBefore) / fileBytes, peak = (hwmAfter - rssBefore) / fileBytes;
  const bool ok = kept <= 0.2;
  std::printf("module memory per byte of file: %.2f kept (target <= 0.20) %s, %.2f at the peak of the load\n",
              kept, ok ? "ok" : "OVER", peak);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Repetitions of the benchmarks run in random order, so that the machine's load falls
  // on the layer and the bare libraries alike.
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args{argv[0], interleave.data()};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int count = int(args.size());
  RegisterBenchmarks();
  benchmark::Initialize(&count, args.data());
  std::printf("module: %s\n", ModulePath().c_str());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool ok = true;
  ok &= reporter.PrintRatio("module against libopenmpt", "BM_ModuleThroughLayer",
                            "BM_ModuleBareLibopenmpt/1024", 1.05);
  ok &= reporter.PrintRatio("mp3 44100 Hz against decode + libsoxr 16-bit", "BM_Mp3ThroughLayer/44100",
                            "BM_Mp3BareDecodeAndResample/44100/" + std::to_string(SOXR_16_BITQ), 1.5);
  ok &= reporter.PrintRatio("mp3 48000 Hz (no resampling) against decode", "BM_Mp3ThroughLayer/48000",
                            "BM_Mp3BareLibsndfile/48000", 1.5);
  // What the resampler alone costs beside the decoding, recipe by recipe: no target.
  for (const auto& [name, recipe] : {std::pair{"HQ", SOXR_HQ},
                                     {"16-bit", SOXR_16_BITQ},
                                     {"MQ", SOXR_MQ},
                                     {"LQ", SOXR_LQ},
                                     {"QQ", SOXR_QQ}}) {
    reporter.PrintRatio((std::string("decode + libsoxr ") + name + " against decode").c_str(),
                        "BM_Mp3BareDecodeAndResample/44100/" + std::to_string(recipe),
                        "BM_Mp3BareLibsndfile/44100", 0);
  }
  ok &= MeasureRest();
  ok &= MeasureSilenceBeforeSound();
  ok &= MeasureModuleMemory();
  std::error_code ec;
  std::filesystem::remove_all(WorkDir(), ec);
  benchmark::Shutdown();
  if (!ok) std::printf("a target was missed\n");
  return ok ? 0 : 1;
}
