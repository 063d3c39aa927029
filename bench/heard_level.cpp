// How far the level the layer reports (what the face's meter shows) is from the sound at
// the speaker, on the desktop's sound server: a file of tone bursts plays on a private
// PulseAudio null sink whose monitor is recorded, and each burst's start and end in the
// level are set against its first and last frames at the monitor, on one clock. The
// level is polled every half millisecond, as no face tick is involved: the meter adds its
// own tick (25 ms) to what this shows. Prints each run's median and range of the
// differences (level minus sound, ms: below 0 the level is early); exits 2 when a median
// is beyond 15 ms either way.
//   bench_heard_level [runs]
#include <pulse/simple.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/layer.h"
#include "tests/common/pulse_server.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 48000;
constexpr int kBursts = 12;
constexpr double kSilence = 0.45, kTone = 0.25;  // seconds of each burst's two parts
constexpr int kChunk = 96;                       // frames per monitor read: 2 ms

double Ms(Clock::time_point t, Clock::time_point zero) {
  return std::chrono::duration<double, std::milli>(t - zero).count();
}

std::string WriteBursts(const std::string& path) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return {};
  const int silent = int(kSilence * kRate), loud = int(kTone * kRate);
  std::vector<short> data(std::size_t(kBursts * (silent + loud) + silent) * 2, 0);
  for (int b = 0; b < kBursts; ++b) {
    const int from = b * (silent + loud) + silent;
    for (int i = 0; i < loud; ++i) {
      const auto v = short(12000 * std::sin(2 * M_PI * 440 * i / kRate));
      data[std::size_t(from + i) * 2] = data[std::size_t(from + i) * 2 + 1] = v;
    }
  }
  sf_writef_short(f, data.data(), sf_count_t(data.size() / 2));
  sf_close(f);
  return path;
}

// The monitor's frames, each with the time it was rendered (its arrival, less the
// recording's latency and the frames after it in its chunk).
struct Monitor {
  std::vector<std::pair<double, bool>> frames;  // (ms, loud)
  std::atomic<bool> quit{false};
};

void Record(Monitor& m, Clock::time_point zero) {
  const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
  pa_buffer_attr attr{};
  attr.maxlength = std::uint32_t(-1);
  attr.fragsize = kChunk * 4;
  pa_simple* s = pa_simple_new(nullptr, "tavro-bench", PA_STREAM_RECORD, "null.monitor", "monitor", &spec,
                               nullptr, &attr, nullptr);
  if (!s) return;
  std::vector<short> chunk(kChunk * 2);
  while (!m.quit) {
    if (pa_simple_read(s, chunk.data(), chunk.size() * 2, nullptr) < 0) break;
    const double arrived = Ms(Clock::now(), zero);
    const double latency = double(pa_simple_get_latency(s, nullptr)) / 1000.0;
    for (int i = 0; i < kChunk; ++i) {
      const bool loud = std::abs(chunk[std::size_t(i) * 2]) > 300;
      m.frames.emplace_back(arrived - latency - double(kChunk - 1 - i) * 1000.0 / kRate, loud);
    }
  }
  pa_simple_free(s);
}

// The times a signal sampled at `points` turns on (its first true after at least `settle`
// ms without one) and off (its last true before as long a stretch without one).
void Edges(const std::vector<std::pair<double, bool>>& points, double settle, std::vector<double>& on,
           std::vector<double>& off) {
  bool inBurst = false;
  double lastTrue = -1e9;
  for (const auto& [t, v] : points) {
    if (v) {
      if (!inBurst && t - lastTrue >= settle) {
        on.push_back(t);
        inBurst = true;
      }
      lastTrue = t;
    } else if (inBurst && t - lastTrue >= settle) {
      off.push_back(lastTrue);
      inBurst = false;
    }
  }
}

std::vector<double> Differences(const std::vector<double>& level, const std::vector<double>& sound) {
  std::vector<double> d;
  for (double t : sound) {
    double best = 1e9;
    for (double l : level)
      if (std::abs(l - t) < std::abs(best)) best = l - t;
    if (std::abs(best) < 150) d.push_back(best);
  }
  return d;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? NAN : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  tavro::fixtures::PulseServer server;
  if (!tavro::fixtures::PulseServer::Installed() || !server.Start()) {
    std::fprintf(stderr, "heard_level: no private PulseAudio server\n");
    return 1;
  }
  server.PointClientsHere();
  ::unsetenv("SDL_AUDIODRIVER");
  const std::string file = WriteBursts(std::filesystem::temp_directory_path() / "tavro-bursts.wav");
  if (file.empty() || !BASS_Init(AUDIO_DEVICE_DEFAULT, kRate, 0, nullptr)) {
    std::fprintf(stderr, "heard_level: no output (%d)\n", BASS_ErrorGetCode());
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // a new null sink renders ahead at first
  int status = 0;
  std::printf("level minus sound, ms (below 0: the level is early); median [range] of %d bursts\n", kBursts);
  for (int run = 0; run < runs; ++run) {
    const HSTREAM h = BASS_StreamCreateFile(AUDIO_FALSE, file.c_str(), 0, 0, 0);
    const Clock::time_point zero = Clock::now();
    Monitor monitor;
    std::thread recorder(Record, std::ref(monitor), zero);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    BASS_StreamPlay(h, AUDIO_FALSE, 0);
    std::vector<std::pair<double, bool>> level;
    while (BASS_ChannelIsActive(h) == CHANNEL_PLAYING) {
      const DWORD l = BASS_ChannelGetLevel(h);
      level.emplace_back(Ms(Clock::now(), zero), l != DWORD(-1) && l != 0);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    monitor.quit = true;
    recorder.join();
    BASS_StreamFree(h);
    std::vector<double> levelOn, levelOff, soundOn, soundOff;
    Edges(level, 100, levelOn, levelOff);
    Edges(monitor.frames, 100, soundOn, soundOff);
    const auto starts = Differences(levelOn, soundOn), ends = Differences(levelOff, soundOff);
    const auto span = [](const std::vector<double>& v) {
      if (v.empty()) return std::string("none");
      char text[96];
      std::snprintf(text, sizeof text, "%+.1f [%+.1f..%+.1f] (%zu)", Median(v),
                    *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()), v.size());
      return std::string(text);
    };
    std::printf("run %d: start %s, end %s\n", run + 1, span(starts).c_str(), span(ends).c_str());
    for (const auto& v : {starts, ends})
      if (v.size() < kBursts / 2 || std::abs(Median(v)) > 15) status = 2;
  }
  BASS_Free();
  std::filesystem::remove(file);
  return status;
}
