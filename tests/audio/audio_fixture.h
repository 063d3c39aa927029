// Set-up and tear-down for the playback layer's tests: a temporary folder for fixture
// files, the output opened without a device (mixed by hand through testing::Mix), and
// helpers that read the mixed samples back.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/layer.h"
#include "audio/testing.h"
#include "tests/common/fixtures.h"

namespace tavro::audio::test {

constexpr int kRate = 48000;
constexpr DWORD kMusicFlags = 0x2201;  // what the player passes: ramping, surround, length
constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
// Frames of the output's device buffer (one callback), and of one mix of it.
constexpr std::size_t kDeviceBuffer = 8192;
constexpr std::size_t kMix = 2048;

// Mixed stereo frames: left and right interleaved.
using Samples = std::vector<std::int16_t>;

inline int Peak(const Samples& s, int side = -1) {
  int peak = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (side >= 0 && int(i % 2) != side) continue;
    peak = std::max(peak, std::abs(int(s[i])));
  }
  return peak;
}

// Upward zero crossings of one side: a tone's frequency times the seconds mixed.
inline int Crossings(const Samples& s, int side = 0) {
  int count = 0;
  for (std::size_t i = 2 + std::size_t(side); i < s.size(); i += 2) {
    if (s[i - 2] < 0 && s[i] >= 0) ++count;
  }
  return count;
}

// Sets an environment variable for the scope, restoring what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// A temporary folder of the test's own.
class TempDir {
 public:
  TempDir() {
    path_ = std::filesystem::temp_directory_path() /
            ("tavro-audio-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string Path() const { return path_.string(); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

// The output opened with device 0: nothing plays unless the test mixes.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(BASS_Init(AUDIO_DEVICE_NONE, kRate, 0, nullptr)) << BASS_ErrorGetCode();
  }
  void TearDown() override { BASS_Free(); }

  static Samples Mix(int frames) {
    Samples out(std::size_t(frames) * 2);
    EXPECT_TRUE(testing::Mix(out.data(), frames));
    return out;
  }
  static Samples MixSeconds(double seconds) { return Mix(int(std::lround(seconds * kRate))); }

  std::string Module(fixtures::Format fmt, const std::string& title, int orders, int rows,
                     const fixtures::ModuleOptions& options = {}) const {
    return fixtures::WriteModule(dir.Path(), fmt, title, orders, rows, options);
  }
  static HMUSIC Load(const std::string& path) {
    const HMUSIC h = BASS_MusicLoad(AUDIO_FALSE, path.c_str(), 0, 0, kMusicFlags);
    EXPECT_NE(h, 0u) << path << ": error " << BASS_ErrorGetCode();
    return h;
  }
  static HSTREAM Open(const std::string& path) {
    const HSTREAM h = BASS_StreamCreateFile(AUDIO_FALSE, path.c_str(), 0, 0, 0);
    EXPECT_NE(h, 0u) << path << ": error " << BASS_ErrorGetCode();
    return h;
  }

  TempDir dir;
};

}  // namespace tavro::audio::test
