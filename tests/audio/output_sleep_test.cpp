// The output sleeps when nothing plays: with nothing loaded, paused, stopped or at the
// end of a track SDL's device is closed (SDL feeds a paused device silence, which keeps
// a sound server's stream running) and no thread of the layer wakes; it opens again
// with the first channel that plays, so the first sound written is the track's, and a
// pause resumes at the very next frame.
#include <dirent.h>
#include <sys/syscall.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include "tests/audio/audio_fixture.h"

namespace tavro::audio::test {
namespace {

using namespace std::chrono_literals;

// A thread of the process other than the calling one: its name and its voluntary
// context switches (each one a wake-up after a wait).
struct ThreadInfo {
  std::string name;
  long long wakeUps = 0;
};
std::map<long, ThreadInfo> ReadThreads() {
  std::map<long, ThreadInfo> threads;
  const long self = ::syscall(SYS_gettid);
  DIR* dir = ::opendir("/proc/self/task");
  if (dir == nullptr) return threads;
  while (const dirent* entry = ::readdir(dir)) {
    const long tid = std::atol(entry->d_name);
    if (entry->d_name[0] == '.' || tid == self) continue;
    const std::string task = std::string("/proc/self/task/") + entry->d_name;
    ThreadInfo& t = threads[tid];
    std::getline(std::ifstream(task + "/comm"), t.name);
    std::ifstream status(task + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) t.wakeUps = std::atoll(line.c_str() + 24);
    }
  }
  ::closedir(dir);
  return threads;
}

bool SdlDeviceThread(const ThreadInfo& t) { return t.name.rfind("SDLAudio", 0) == 0; }

// Waits up to two seconds for SDL's device thread to be there (or gone).
bool DeviceOpenSoon(bool open) {
  for (const auto until = std::chrono::steady_clock::now() + 2s; std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(10ms)) {
    const auto threads = ReadThreads();
    if (std::any_of(threads.begin(), threads.end(),
                    [](const auto& t) { return SdlDeviceThread(t.second); }) == open)
      return true;
  }
  return false;
}

// The threads that woke over `span` of what should be rest (after a moment for what was
// going on to finish), with how often, leaving out those there before the layer started
// (a sanitizer's own, say). Empty when none did.
std::string WakeUpsOver(std::chrono::milliseconds span, const std::map<long, ThreadInfo>& before) {
  std::this_thread::sleep_for(300ms);
  const auto first = ReadThreads();
  std::this_thread::sleep_for(span);
  std::string woke;
  for (const auto& [tid, t] : ReadThreads()) {
    if (before.count(tid) != 0) continue;
    const auto was = first.find(tid);
    const long long n = t.wakeUps - (was == first.end() ? 0 : was->second.wakeUps);
    if (n > 0) woke += t.name + " " + std::to_string(n) + "; ";
  }
  return woke;
}

class OutputSleep : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(BASS_Init(AUDIO_DEVICE_DEFAULT, kRate, 0, nullptr)) << BASS_ErrorGetCode();
  }
  void TearDown() override { BASS_Free(); }

  ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
  const std::map<long, ThreadInfo> others = ReadThreads();  // read before SetUp starts the layer
  TempDir dir;
};

TEST_F(OutputSleep, TheDeviceIsOpenOnlyWhileAChannelPlays) {
  // The device Init opened waits half a second for a first Play (just after Init, SDL's
  // thread may not carry its name yet: the wait comes first).
  std::this_thread::sleep_for(600ms);
  EXPECT_TRUE(DeviceOpenSoon(false)) << "nothing loaded";
  EXPECT_EQ(WakeUpsOver(500ms, others), "") << "nothing loaded";

  const std::string module =
      fixtures::WriteModule(dir.Path(), fixtures::Format::Xm, "short", 4, 16, {2, 250});
  const std::string stream = fixtures::WriteTone(dir.File("t.mp3"), 44100, 2, 5.0, 0.5, kMp3);
  const HMUSIC m = BASS_MusicLoad(AUDIO_FALSE, module.c_str(), 0, 0, kMusicFlags);
  const HSTREAM s = BASS_StreamCreateFile(AUDIO_FALSE, stream.c_str(), 0, 0, 0);
  ASSERT_NE(m, 0u);
  ASSERT_NE(s, 0u);
  EXPECT_TRUE(DeviceOpenSoon(false)) << "loaded, not played";

  ASSERT_TRUE(BASS_StreamPlay(s, AUDIO_FALSE, 0));
  EXPECT_TRUE(DeviceOpenSoon(true)) << "a stream plays";
  ASSERT_TRUE(BASS_Pause());
  EXPECT_TRUE(DeviceOpenSoon(false)) << "paused";
  EXPECT_EQ(WakeUpsOver(500ms, others), "") << "paused";
  EXPECT_EQ(BASS_ChannelIsActive(s), CHANNEL_PAUSED);
  ASSERT_TRUE(BASS_Start());
  EXPECT_TRUE(DeviceOpenSoon(true)) << "started again";
  ASSERT_TRUE(BASS_Stop());
  EXPECT_TRUE(DeviceOpenSoon(false)) << "stopped";
  EXPECT_EQ(WakeUpsOver(500ms, others), "") << "stopped";

  // A module of 64 rows of 20 ms plays to its end: then the device closes.
  ASSERT_TRUE(BASS_Start());
  ASSERT_TRUE(BASS_MusicPlayEx(m, 0, 0, AUDIO_FALSE));
  EXPECT_TRUE(DeviceOpenSoon(true)) << "a module plays";
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(BASS_ChannelIsActive(m), CHANNEL_STOPPED);
  EXPECT_TRUE(DeviceOpenSoon(false)) << "the module has ended";
  EXPECT_EQ(WakeUpsOver(500ms, others), "") << "the module has ended";
  ASSERT_TRUE(BASS_MusicFree(m));
  ASSERT_TRUE(BASS_StreamFree(s));
}

// A 48000 Hz stereo wav whose samples are never 0, so that the silence a device writes
// before or after it is told apart from the track.
std::string WriteNeverSilent(const std::string& path, double seconds) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = kWav16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (f == nullptr) return {};
  std::vector<short> frames(std::size_t(seconds * kRate) * 2);
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = short(1000 + int(i * 7 % 20000));
  sf_writef_short(f, frames.data(), sf_count_t(frames.size() / 2));
  sf_close(f);
  return path;
}

Samples ReadCapture(const std::string& path) {
  const std::vector<std::uint8_t> raw = fixtures::ReadBytes(path);
  Samples s(raw.size() / 4 * 2);
  if (!s.empty()) std::memcpy(s.data(), raw.data(), s.size() * 2);
  return s;
}

// Frames of digital silence at the start of `s`.
std::size_t LeadingSilence(const Samples& s) {
  std::size_t frames = 0;
  while (2 * frames + 1 < s.size() && s[2 * frames] == 0 && s[2 * frames + 1] == 0) ++frames;
  return frames;
}

// SDL's disk driver writes every device buffer to a file, which it opens afresh with the
// device: the first opening's file holds the sound up to the pause, the second's (named
// anew before Start) what came after it. Together they are the track as the layer mixes
// it without a device, frame for frame, and each begins with the track, not with the
// silence of the time before the first Play.
TEST(OutputSleepDisk, SoundStartsWithThePlayAndAPauseResumesAtTheNextFrame) {
  TempDir dir;
  const std::string path = WriteNeverSilent(dir.File("ramp.wav"), 4.0);
  ASSERT_FALSE(path.empty());

  ASSERT_TRUE(BASS_Init(AUDIO_DEVICE_NONE, kRate, 0, nullptr));
  HSTREAM h = BASS_StreamCreateFile(AUDIO_FALSE, path.c_str(), 0, 0, 0);
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  Samples reference(std::size_t(4 * kRate) * 2);
  ASSERT_TRUE(testing::Mix(reference.data(), 4 * kRate));
  ASSERT_TRUE(BASS_Free());

  const ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  const std::string before = dir.File("before.raw"), after = dir.File("after.raw");
  {
    const ScopedEnv file("SDL_DISKAUDIOFILE", before);
    ASSERT_TRUE(BASS_Init(AUDIO_DEVICE_DEFAULT, kRate, 0, nullptr)) << BASS_ErrorGetCode();
    std::this_thread::sleep_for(300ms);  // the rest of a start-up
    h = BASS_StreamCreateFile(AUDIO_FALSE, path.c_str(), 0, 0, 0);
    ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(BASS_Pause());
    ASSERT_TRUE(DeviceOpenSoon(false));
  }
  {
    const ScopedEnv file("SDL_DISKAUDIOFILE", after);
    ASSERT_TRUE(BASS_Start());
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(BASS_Free());
  }

  Samples first = ReadCapture(before);
  Samples second = ReadCapture(after);
  // SDL opens a device paused, and on a busy machine its thread may write one buffer of
  // silence before the layer starts it; never more (the device did not open at Init).
  const std::size_t silentFirst = LeadingSilence(first), silentSecond = LeadingSilence(second);
  EXPECT_LE(silentFirst, kDeviceBuffer) << "silence was written before the track";
  EXPECT_LE(silentSecond, kDeviceBuffer);
  first.erase(first.begin(), first.begin() + std::ptrdiff_t(2 * silentFirst));
  second.erase(second.begin(), second.begin() + std::ptrdiff_t(2 * silentSecond));
  // What the paused output wrote before the device closed is silence: drop it.
  while (first.size() >= 2 && first[first.size() - 1] == 0 && first[first.size() - 2] == 0)
    first.resize(first.size() - 2);
  ASSERT_GT(first.size(), std::size_t(kRate) / 4 * 2);
  ASSERT_GT(second.size(), std::size_t(kRate) / 4 * 2);
  ASSERT_LE(first.size() + second.size(), reference.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), reference.begin())) << "before the pause";
  EXPECT_TRUE(std::equal(second.begin(), second.end(), reference.begin() + std::ptrdiff_t(first.size())))
      << "after the pause, from frame " << first.size() / 2;
}

// The first audible frame of `s` (|L| + |R| above a small threshold), or its length.
std::size_t Onset(const Samples& s) {
  std::size_t frame = 0;
  while (2 * frame + 1 < s.size() && std::abs(s[2 * frame]) + std::abs(s[2 * frame + 1]) <= 64) ++frame;
  return frame;
}

// The device Init opens is the one the first Play sounds on, and its first buffer already
// carries the track: an mp3 at 44100 Hz, which the decoder must resample before it can
// be mixed, played a moment after Init is preceded in the capture by nothing but what SDL
// wrote before the Play (at most the one buffer of silence its thread may write while the
// device it opens is still paused). Before, Init's device was closed, the Play opened
// another, and its first callback came before the decoder had filled the ring: a device
// buffer of silence came first.
TEST(OutputSleepDisk, TheFirstBufferOfTheDeviceCarriesTheTrack) {
  TempDir dir;
  const std::string path = fixtures::WriteTone(dir.File("t.mp3"), 44100, 2, 2.0, 0.5, kMp3);
  ASSERT_TRUE(BASS_Init(AUDIO_DEVICE_NONE, kRate, 0, nullptr));
  HSTREAM h = BASS_StreamCreateFile(AUDIO_FALSE, path.c_str(), 0, 0, 0);
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  Samples reference(std::size_t(kRate) * 2);
  ASSERT_TRUE(testing::Mix(reference.data(), kRate));
  ASSERT_TRUE(BASS_Free());

  const ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  const std::string capture = dir.File("capture.raw");
  const ScopedEnv file("SDL_DISKAUDIOFILE", capture);
  ASSERT_TRUE(BASS_Init(AUDIO_DEVICE_DEFAULT, kRate, 0, nullptr)) << BASS_ErrorGetCode();
  std::this_thread::sleep_for(100ms);  // the rest of a start-up, well within Init's wait
  const std::size_t before = ReadCapture(capture).size() / 2;
  h = BASS_StreamCreateFile(AUDIO_FALSE, path.c_str(), 0, 0, 0);
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(BASS_Free());

  const Samples s = ReadCapture(capture);
  ASSERT_LE(before, kDeviceBuffer);
  ASSERT_GT(s.size(), std::size_t(kRate) / 8 * 2) << "no sound captured";
  EXPECT_EQ(Onset(s), before + Onset(reference)) << "silence came before the track";
}

}  // namespace
}  // namespace tavro::audio::test
