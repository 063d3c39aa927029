// Endurance of the playback layer without a device: hours of looping playback of a
// module and of an mp3 mixed at full speed, and thousands of load-and-free cycles, with
// resident memory flat, positions advancing, the loops counted and no call failing.
// At full speed two hours of audio take seconds, so the runs are full length by default;
// TAVRO_ENDURANCE_SECONDS and TAVRO_ENDURANCE_CYCLES shorten or lengthen them.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "audio/layer.h"
#include "audio/testing.h"
#include "tests/common/fixtures.h"
#include "tests/reliability/reliability.h"

namespace tavro::reliability {
namespace {

constexpr int kRate = 48000;
constexpr DWORD kMusicFlags = MUSIC_FLAG_RAMP | MUSIC_FLAG_SURROUND | MUSIC_FLAG_CALCLEN;
// Audio played by default: two hours, some 940 loops of the module and 1440 of the mp3.
constexpr double kDefaultSeconds = 7200;
// Resident memory may grow this much after the warm-up (allocator slack); a leak of a
// few hundred bytes per cycle over thousands of cycles exceeds it.
constexpr long kGrowthBoundKiB = 4096;

class Endurance : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(BASS_Init(AUDIO_DEVICE_NONE, kRate, 0, nullptr)) << BASS_ErrorGetCode();
    ASSERT_TRUE(BASS_Start());
    dir_ = std::filesystem::temp_directory_path() / ("tavro-endurance-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    EXPECT_TRUE(BASS_Free());
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  std::string Dir() const { return dir_.string(); }

  std::filesystem::path dir_;
};

// What a long run saw, second by second of audio.
struct RunReport {
  int wraps = 0;          // times the position went back to the start
  int stalls = 0;         // seconds in which the position did not move
  int silentSeconds = 0;  // seconds whose mix stayed below the tone's level
  int inactive = 0;       // seconds at whose end the channel was not playing
  int mixFailures = 0;
  long rssAfterWarmUp = 0;
  long rssAtEnd = 0;
  double wallSeconds = 0;
};

// Mixes `seconds` of audio second by second; `place` maps the channel's position to a
// number that grows while it plays and falls only when it loops.
template <typename Place>
RunReport PlayFor(DWORD channel, double seconds, Place place) {
  RunReport r;
  std::vector<std::int16_t> out(std::size_t(kRate) * 2);
  const auto start = std::chrono::steady_clock::now();
  const int total = int(seconds);
  const int warmUp = std::max(1, total / 20);
  std::int64_t last = place(BASS_ChannelGetPosition(channel));
  for (int second = 0; second < total; ++second) {
    if (!audio::testing::Mix(out.data(), kRate)) ++r.mixFailures;
    int peak = 0;
    for (std::int16_t s : out) peak = std::max(peak, std::abs(int(s)));
    if (peak < 1000) ++r.silentSeconds;
    if (BASS_ChannelIsActive(channel) != CHANNEL_PLAYING) ++r.inactive;
    const std::int64_t now = place(BASS_ChannelGetPosition(channel));
    if (now < last) ++r.wraps;
    if (now == last) ++r.stalls;
    last = now;
    if (second == warmUp) r.rssAfterWarmUp = ResidentKiB();
  }
  r.rssAtEnd = ResidentKiB();
  r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return r;
}

void Report(const char* what, double seconds, const RunReport& r) {
  std::cout << what << ": " << seconds << " s of audio in " << r.wallSeconds << " s ("
            << (r.wallSeconds > 0 ? seconds / r.wallSeconds : 0) << "x real time), " << r.wraps
            << " loops, resident " << r.rssAfterWarmUp << " KiB after warm-up, " << r.rssAtEnd
            << " KiB at the end\n";
  ::testing::Test::RecordProperty("audio_seconds", std::to_string(seconds));
  ::testing::Test::RecordProperty("wall_seconds", std::to_string(r.wallSeconds));
}

void ExpectHealthy(const RunReport& r, double seconds, double loopSeconds) {
  EXPECT_EQ(r.mixFailures, 0);
  EXPECT_EQ(r.inactive, 0);
  EXPECT_EQ(r.stalls, 0);
  EXPECT_EQ(r.silentSeconds, 0);
  // One loop per length of the track, give or take the partial loops at both ends.
  const double expected = seconds / loopSeconds;
  EXPECT_NEAR(r.wraps, expected, 1.5) << "loop length " << loopSeconds << " s";
  if (kResidentMemoryMeaningful) {
    EXPECT_LT(r.rssAtEnd - r.rssAfterWarmUp, kGrowthBoundKiB);
  }
}

TEST_F(Endurance, LoopingModulePlaysOnForHours) {
  constexpr int kOrders = 4, kRows = 16;
  const std::string path = fixtures::WriteModule(Dir(), fixtures::Format::Xm, "endurance", kOrders, kRows);
  const HMUSIC music = BASS_MusicLoad(AUDIO_FALSE, path.c_str(), 0, 0, kMusicFlags);
  ASSERT_NE(music, 0u) << BASS_ErrorGetCode();
  ASSERT_TRUE(BASS_MusicPlayEx(music, 0, PLAY_FLAG_LOOP, AUDIO_TRUE));
  const double seconds = EnduranceSeconds(kDefaultSeconds);
  const RunReport r =
      PlayFor(music, seconds, [](DWORD pos) { return std::int64_t(LOWORD(pos)) * kRows + HIWORD(pos); });
  Report("module", seconds, r);
  ExpectHealthy(r, seconds, kOrders * kRows * fixtures::RowSeconds());
  EXPECT_TRUE(BASS_MusicFree(music));
}

TEST_F(Endurance, LoopingMp3PlaysOnForHours) {
  const std::string path = fixtures::WriteTone(File("endurance.mp3"), 44100, 2, 5.0, 0.5,
                                               SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
  const HSTREAM stream = BASS_StreamCreateFile(AUDIO_FALSE, path.c_str(), 0, 0, 0);
  ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
  const DWORD bytes = BASS_StreamGetLength(stream);
  ASSERT_GT(bytes, 0u);
  ASSERT_TRUE(BASS_StreamPlay(stream, AUDIO_TRUE, PLAY_FLAG_LOOP));
  const double seconds = EnduranceSeconds(kDefaultSeconds);
  const RunReport r = PlayFor(stream, seconds, [](DWORD pos) { return std::int64_t(pos); });
  Report("mp3", seconds, r);
  ExpectHealthy(r, seconds, double(bytes) / (44100.0 * 2 * 2));
  EXPECT_TRUE(BASS_StreamFree(stream));
}

// Every fixture kind in turn: loaded, played for one block (its position must move off
// the start), freed.
TEST_F(Endurance, LoadAndFreeCyclesKeepMemoryFlat) {
  struct Track {
    std::string path;
    bool module;
  };
  std::vector<Track> tracks;
  for (fixtures::Format fmt : fixtures::AllFormats()) {
    tracks.push_back({fixtures::WriteModule(Dir(), fmt, "cycle", 2, 8), true});
  }
  tracks.push_back(
      {fixtures::WriteTone(File("cycle.wav"), 22050, 1, 0.5, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16), false});
  tracks.push_back(
      {fixtures::WriteTone(File("cycle.mp3"), 44100, 2, 0.5, 0.5, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III),
       false});

  const int cycles = EnduranceCycles(10000);
  const int warmUp = std::max(1, cycles / 10);
  std::vector<std::int16_t> out(2 * 1024);
  int failures = 0, stuck = 0;
  long rssAfterWarmUp = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < cycles; ++i) {
    const Track& t = tracks[std::size_t(i) % tracks.size()];
    const DWORD h = t.module ? BASS_MusicLoad(AUDIO_FALSE, t.path.c_str(), 0, 0, kMusicFlags)
                             : BASS_StreamCreateFile(AUDIO_FALSE, t.path.c_str(), 0, 0, 0);
    if (h == 0) {
      ++failures;
      continue;
    }
    const BOOL played = t.module ? BASS_MusicPlayEx(h, 0, 0, AUDIO_TRUE) : BASS_StreamPlay(h, AUDIO_TRUE, 0);
    // Enough frames to move a module off row 0 (a row lasts 0.12 s) and a stream off byte 0.
    for (int k = 0; k < 7; ++k) audio::testing::Mix(out.data(), 1024);
    if (!played || BASS_ChannelGetPosition(h) == 0 || BASS_ChannelGetPosition(h) == DWORD(-1)) ++stuck;
    if (!(t.module ? BASS_MusicFree(h) : BASS_StreamFree(h))) ++failures;
    if (i == warmUp) rssAfterWarmUp = ResidentKiB();
  }
  const long rssAtEnd = ResidentKiB();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << cycles << " load-and-free cycles in " << wall << " s, resident " << rssAfterWarmUp
            << " KiB after warm-up, " << rssAtEnd << " KiB at the end\n";
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(stuck, 0);
  if (kResidentMemoryMeaningful) {
    EXPECT_LT(rssAtEnd - rssAfterWarmUp, kGrowthBoundKiB);
  }
}

}  // namespace
}  // namespace tavro::reliability
