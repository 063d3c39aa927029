// The layer on real SDL output: the dummy driver's callback mixing in real time while
// the test thread plays, seeks and frees channels, and the disk driver's capture read
// back as the samples that were played.
#include <chrono>
#include <cstring>
#include <thread>

#include "tests/audio/audio_fixture.h"

namespace tavro::audio::test {
namespace {

using namespace std::chrono_literals;
using fixtures::Format;

// The default device on SDL's dummy driver: a callback thread that mixes in real time.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(BASS_Init(AUDIO_DEVICE_DEFAULT, kRate, 0, nullptr)) << BASS_ErrorGetCode();
  }
  void TearDown() override { BASS_Free(); }

  ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
  TempDir dir;
};

TEST_F(DeviceTest, ModuleAdvancesInRealTime) {
  const std::string path = fixtures::WriteModule(dir.Path(), Format::Xm, "rt", 8, 16, {3, 125, 64});
  const HMUSIC h = BASS_MusicLoad(AUDIO_FALSE, path.c_str(), 0, 0, kMusicFlags);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(BASS_MusicPlayEx(h, 0, 0, AUDIO_FALSE));
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(600ms);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const DWORD pos = BASS_ChannelGetPosition(h);
  const int rows = LOWORD(pos) * 16 + HIWORD(pos);
  // 60 ms rows; the output runs a block or two ahead of the clock.
  EXPECT_GE(rows, int(seconds / 0.06) - 3);
  EXPECT_LE(rows, int(seconds / 0.06) + 3);
  EXPECT_EQ(BASS_ChannelIsActive(h), CHANNEL_PLAYING);
  const DWORD level = BASS_ChannelGetLevel(h);
  EXPECT_GT(LOWORD(level), 10);
  ASSERT_TRUE(BASS_Pause());
  const DWORD held = BASS_ChannelGetPosition(h);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(BASS_ChannelGetPosition(h), held);
}

TEST_F(DeviceTest, StreamAdvancesInRealTime) {
  const std::string path = fixtures::WriteTone(dir.File("rt.mp3"), 44100, 2, 3.0, 0.5, kMp3);
  const HSTREAM h = BASS_StreamCreateFile(AUDIO_FALSE, path.c_str(), 0, 0, 0);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  // The rate is measured once the sound has started: the first device buffer waits for
  // its frames to be decoded, which a sanitizer's build takes a while over.
  std::this_thread::sleep_for(300ms);
  const DWORD from = BASS_ChannelGetPosition(h);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(800ms);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Each reading is that of the mix heard then, which is at most a mix (about 43 ms) ahead.
  EXPECT_NEAR(double(BASS_ChannelGetPosition(h) - from) / (44100 * 4), seconds, 0.1);
  EXPECT_NEAR(LOWORD(BASS_ChannelGetLevel(h)), 64, 6);
}

// The decoder runs a quarter of a second ahead of the output; a loop flag changed near
// the end still holds for what is heard.
TEST_F(DeviceTest, LoopFlagChangedNearTheEndHolds) {
  const std::string path = fixtures::WriteTone(dir.File("loop.wav"), 44100, 2, 1.0, 0.5, kWav16);
  const HSTREAM on = BASS_StreamCreateFile(AUDIO_FALSE, path.c_str(), 0, 0, 0);
  ASSERT_TRUE(BASS_StreamPlay(on, AUDIO_FALSE, 0));
  std::this_thread::sleep_for(850ms);  // the end is decoded by now
  ASSERT_TRUE(BASS_StreamPlay(on, AUDIO_FALSE, PLAY_FLAG_LOOP));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(BASS_ChannelIsActive(on), CHANNEL_PLAYING);
  EXPECT_LT(BASS_ChannelGetPosition(on), DWORD(0.6 * 44100 * 4));  // in its second pass
  ASSERT_TRUE(BASS_StreamFree(on));

  const HSTREAM off = BASS_StreamCreateFile(AUDIO_FALSE, path.c_str(), 0, 0, 0);
  ASSERT_TRUE(BASS_StreamPlay(off, AUDIO_FALSE, PLAY_FLAG_LOOP));
  std::this_thread::sleep_for(850ms);  // the decoder has wrapped round by now
  ASSERT_TRUE(BASS_StreamPlay(off, AUDIO_FALSE, 0));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(BASS_ChannelIsActive(off), CHANNEL_STOPPED);  // ended at the end of the pass
}

// Two quick seeks, far into a tone and back into the silence before it: the decoder may
// be in the middle of a chunk of the tone when the second one comes, and that chunk must
// never be heard. The output is paused meanwhile, so the first callback after it starts
// again is the first to mix anything after the seeks.
TEST_F(DeviceTest, QuickSeeksNeverPlayWhatTheFirstOneDecoded) {
  const std::string path = fixtures::WriteSilentThenLoud(dir.File("seeks.mp3"), 44100, 2, 2.0, 6.0, kMp3);
  const HSTREAM h = BASS_StreamCreateFile(AUDIO_FALSE, path.c_str(), 0, 0, 0);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  constexpr DWORD kIntoTone = 6 * 44100 * 4, kIntoSilence = 44100 * 4 / 2;
  std::uint32_t seed = 777;
  int heard = 0;
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(BASS_Pause());
    std::this_thread::sleep_for(60ms);  // a callback with the output paused has run
    ASSERT_TRUE(BASS_ChannelSetPosition(h, kIntoTone));
    seed = seed * 1664525u + 1013904223u;
    std::this_thread::sleep_for(std::chrono::microseconds(seed >> 22));  // 0..1 ms: the decoder is at work
    ASSERT_TRUE(BASS_ChannelSetPosition(h, kIntoSilence));
    ASSERT_TRUE(BASS_Start());
    // Wait for the first callback to mix the stream: its position moves on from the seek.
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (BASS_ChannelGetPosition(h) == kIntoSilence && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(1ms);
    const DWORD level = BASS_ChannelGetLevel(h);
    const DWORD pos = BASS_ChannelGetPosition(h);
    if (LOWORD(level) > 2 || pos > DWORD(44100 * 4)) ++heard;
    SCOPED_TRACE(i);
    EXPECT_EQ(LOWORD(level), 0);
    EXPECT_LT(pos, DWORD(44100 * 4));  // still in the first second of silence
  }
  EXPECT_EQ(heard, 0);
}

// Channels freed at any moment, from this thread, while the callback mixes them.
TEST_F(DeviceTest, FreeingWhilePlaying) {
  const std::string module = fixtures::WriteModule(dir.Path(), Format::It, "free", 4, 16, {1, 255, 64});
  const std::string stream = fixtures::WriteTone(dir.File("free.wav"), 22050, 1, 1.0, 0.5, kWav16);
  std::uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 200; ++i) {
    const bool isModule = i % 2 == 0;
    const DWORD h = isModule ? BASS_MusicLoad(AUDIO_FALSE, module.c_str(), 0, 0, kMusicFlags)
                             : BASS_StreamCreateFile(AUDIO_FALSE, stream.c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
    ASSERT_TRUE(isModule ? BASS_MusicPlayEx(h, 0, PLAY_FLAG_LOOP, AUDIO_FALSE)
                         : BASS_StreamPlay(h, AUDIO_FALSE, PLAY_FLAG_LOOP));
    std::this_thread::sleep_for(std::chrono::microseconds(next() % 8000));
    EXPECT_NE(BASS_ChannelGetPosition(h), DWORD(-1));
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(isModule ? BASS_MusicFree(h) : BASS_StreamFree(h));
    // Never longer than about one callback's mixing (two blocks, 43 ms), with room for a
    // loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 200ms);
    EXPECT_EQ(BASS_ChannelIsActive(h), CHANNEL_STOPPED);
  }
}

// SDL's disk driver writes what the callback produced to a file: a 440 Hz tone comes out
// as a 440 Hz tone, at the stream's level.
TEST(DiskOutput, CapturedSamplesAreTheTone) {
  TempDir dir;
  const std::string capture = dir.File("out.raw");
  {
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", capture);
    ASSERT_TRUE(BASS_Init(AUDIO_DEVICE_DEFAULT, kRate, 0, nullptr)) << BASS_ErrorGetCode();
    const std::string path = fixtures::WriteTone(dir.File("tone.wav"), 44100, 1, 2.0, 0.5, kWav16);
    const HSTREAM h = BASS_StreamCreateFile(AUDIO_FALSE, path.c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
    std::this_thread::sleep_for(800ms);
    ASSERT_TRUE(BASS_Free());
  }
  const std::vector<std::uint8_t> raw = fixtures::ReadBytes(capture);
  ASSERT_GT(raw.size(), std::size_t(kRate) * 4 / 2);  // at least half a second
  Samples s(raw.size() / 2);
  std::memcpy(s.data(), raw.data(), s.size() * 2);
  // The middle of the capture, away from the start of playback.
  const Samples middle(s.begin() + std::ptrdiff_t(s.size() / 4) / 2 * 2,
                       s.begin() + std::ptrdiff_t(s.size() * 3 / 4) / 2 * 2);
  const double seconds = double(middle.size() / 2) / kRate;
  EXPECT_NEAR(Crossings(middle, 0), 440 * seconds, 3);
  EXPECT_NEAR(Crossings(middle, 1), 440 * seconds, 3);
  EXPECT_NEAR(Peak(middle), 0.5 * 32767, 0.02 * 32767);
}

}  // namespace
}  // namespace tavro::audio::test
