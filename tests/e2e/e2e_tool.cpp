// The end-to-end tests' helper: writes the fixture files the tests play and renders the
// audio layer's own mix of a file, the reference the captured sound is compared with.
//
//   e2e_tool module <dir> <title> <orders> <rows>   writes an XM module, prints its path
//   e2e_tool ramp <path> <seconds>                  a 48000 Hz mono wav whose loudness
//                                                   rises steadily from near silence
//   e2e_tool random <path> <count> <seed>           pseudo-random bytes
//   e2e_tool mix <file> <seconds> <out>             the layer's mix of <file> as the
//                                                   player starts it, raw s16 stereo 48000 Hz
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

#include "audio/layer.h"
#include "audio/testing.h"
#include "tests/common/fixtures.h"

namespace {

constexpr int kRate = 48000;
// The flags the player opens a module with: volume ramping, surround, length measured.
constexpr DWORD kModuleFlags = MUSIC_FLAG_RAMP | MUSIC_FLAG_SURROUND | MUSIC_FLAG_CALCLEN;

int Usage() {
  std::cerr << "usage: e2e_tool module <dir> <title> <orders> <rows> | ramp <path> <seconds> |"
               " random <path> <count> <seed> | mix <file> <seconds> <out>\n";
  return 2;
}

int WriteRamp(const std::string& path, double seconds) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    std::cerr << sf_strerror(nullptr) << "\n";
    return 1;
  }
  const auto frames = static_cast<sf_count_t>(seconds * kRate);
  std::vector<float> samples(static_cast<std::size_t>(frames));
  for (sf_count_t i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    const double amplitude = 0.02 + 0.88 * t / seconds;
    samples[std::size_t(i)] = float(amplitude * std::sin(2 * std::numbers::pi * 440.0 * t));
  }
  const bool ok = sf_writef_float(file, samples.data(), frames) == frames;
  sf_close(file);
  return ok ? 0 : 1;
}

// Opens `path` as the player's loader does (a module first, else a stream) and starts it as play
// does after a load, then mixes `seconds` of it without a device.
int Mix(const std::string& path, double seconds, const std::string& out) {
  if (!BASS_Init(AUDIO_DEVICE_NONE, kRate, 0, nullptr)) {
    std::cerr << "BASS_Init failed: " << BASS_ErrorGetCode() << "\n";
    return 1;
  }
  BASS_Start();
  const HMUSIC music = BASS_MusicLoad(AUDIO_FALSE, path.c_str(), 0, 0, kModuleFlags);
  const HSTREAM stream = music != 0 ? 0 : BASS_StreamCreateFile(AUDIO_FALSE, path.c_str(), 0, 0, 0);
  if (music + stream == 0) {
    std::cerr << "not playable: " << BASS_ErrorGetCode() << "\n";
    return 1;
  }
  BASS_MusicPlayEx(music, BASS_ChannelGetPosition(music), 0, AUDIO_FALSE);
  BASS_StreamPlay(stream, AUDIO_FALSE, 0);
  const int frames = static_cast<int>(seconds * kRate);
  std::vector<std::int16_t> samples(std::size_t(frames) * 2);
  constexpr int kBlock = 1024;
  for (int done = 0; done < frames; done += kBlock) {
    if (!tavro::audio::testing::Mix(samples.data() + std::size_t(done) * 2,
                                    std::min(kBlock, frames - done))) {
      std::cerr << "Mix failed\n";
      return 1;
    }
  }
  BASS_Free();
  std::ofstream file(out, std::ios::binary);
  file.write(reinterpret_cast<const char*>(samples.data()),
             std::streamsize(samples.size() * sizeof(std::int16_t)));
  return file ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 5 && args[0] == "module") {
      std::cout << tavro::fixtures::WriteModule(args[1], tavro::fixtures::Format::Xm, args[2],
                                                std::stoi(args[3]), std::stoi(args[4]))
                << "\n";
      return 0;
    }
    if (args.size() == 3 && args[0] == "ramp") return WriteRamp(args[1], std::stod(args[2]));
    if (args.size() == 4 && args[0] == "random") {
      tavro::fixtures::WriteBytes(
          args[1], tavro::fixtures::RandomBytes(std::stoul(args[2]), std::uint32_t(std::stoul(args[3]))));
      return 0;
    }
    if (args.size() == 4 && args[0] == "mix") return Mix(args[1], std::stod(args[2]), args[3]);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return Usage();
}
