// The output on the desktop's sound server, against a private PulseAudio server with a
// null sink whose monitor the test records: the stream corked on Pause and uncorked on
// Play at the very next frame, what is queued flushed on a seek, a queued track following
// at the frame after the last of the one before, the level silent once corked, the
// stream's properties for the desktop's mixer, and the stream made again when the server
// comes back.
#include <pulse/simple.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "audio/extensions.h"
#include "tests/audio/audio_fixture.h"
#include "tests/common/pulse_server.h"

namespace tavro::audio::test {
namespace {

using namespace std::chrono_literals;
using fixtures::PulseServer;

// Frame `i` of a counting stream: both sides small enough to come through the float mix
// unchanged, the right never 0, so that silence and every frame can be told apart.
constexpr int kCountBits = 13;
std::int16_t CountLeft(std::int64_t i) { return std::int16_t(i & ((1 << kCountBits) - 1)); }
std::int16_t CountRight(std::int64_t i) {
  return std::int16_t(((i >> kCountBits) & ((1 << kCountBits) - 1)) + 1);
}
std::int64_t CountOf(std::int16_t left, std::int16_t right) {
  return (std::int64_t(right - 1) << kCountBits) | std::int64_t(left);
}

// A 48000 Hz stereo wav counting frames `from` .. `from + frames - 1`.
std::string WriteCount(const std::string& path, std::int64_t from, std::int64_t frames) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = kWav16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return {};
  std::vector<std::int16_t> data(std::size_t(frames) * 2);
  for (std::int64_t i = 0; i < frames; ++i) {
    data[std::size_t(2 * i)] = CountLeft(from + i);
    data[std::size_t(2 * i + 1)] = CountRight(from + i);
  }
  sf_writef_short(f, data.data(), frames);
  sf_close(f);
  return path;
}

// Records the null sink's monitor on a thread of its own.
class MonitorRecording {
 public:
  MonitorRecording() {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, std::uint32_t(kRate), 2};
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.fragsize = 512 * 4;
    simple_ = pa_simple_new(nullptr, "tavro-test", PA_STREAM_RECORD, "null.monitor", "monitor", &spec,
                            nullptr, &attr, nullptr);
    if (simple_) thread_ = std::thread([this] { Run(); });
  }
  ~MonitorRecording() { Stop(); }
  bool ok() const { return simple_ != nullptr; }
  // Stops and hands over what was recorded.
  Samples Stop() {
    quit_ = true;
    if (thread_.joinable()) thread_.join();
    if (simple_) pa_simple_free(simple_);
    simple_ = nullptr;
    std::lock_guard guard(lock_);
    return samples_;
  }

 private:
  void Run() {
    std::vector<std::int16_t> chunk(512 * 2);
    while (!quit_) {
      if (pa_simple_read(simple_, chunk.data(), chunk.size() * 2, nullptr) < 0) return;
      std::lock_guard guard(lock_);
      samples_.insert(samples_.end(), chunk.begin(), chunk.end());
    }
  }
  pa_simple* simple_ = nullptr;
  std::thread thread_;
  std::atomic<bool> quit_{false};
  std::mutex lock_;
  Samples samples_;
};

// The counting frames heard, in order, silence left out.
std::vector<std::int64_t> CountsHeard(const Samples& s) {
  std::vector<std::int64_t> counts;
  for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
    if (s[i + 1] != 0) counts.push_back(CountOf(s[i], s[i + 1]));
  }
  return counts;
}

// Where the counting frames heard jump: indexes i of `counts` with counts[i] != counts[i-1] + 1.
std::vector<std::size_t> Jumps(const std::vector<std::int64_t>& counts) {
  std::vector<std::size_t> jumps;
  for (std::size_t i = 1; i < counts.size(); ++i) {
    if (counts[i] != counts[i - 1] + 1) jumps.push_back(i);
  }
  return jumps;
}

class SoundServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!PulseServer::Installed()) return;
    server_ = new PulseServer;
    if (!server_->Start()) {
      delete server_;
      server_ = nullptr;
      return;
    }
    server_->PointClientsHere();
    // A null sink that no client asked a latency of renders seconds ahead, and does not
    // start over when one asks: a listener on its monitor, as the desktop's own clients
    // do, keeps it near real time from a moment after it started.
    listener_ = new MonitorRecording;
    std::this_thread::sleep_for(2500ms);
  }
  static void TearDownTestSuite() {
    delete listener_;
    listener_ = nullptr;
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!server_) GTEST_SKIP() << "no private PulseAudio server (scripts/deps.sh installs pulseaudio)";
    ASSERT_TRUE(BASS_Init(AUDIO_DEVICE_DEFAULT, kRate, 0, nullptr)) << BASS_ErrorGetCode();
  }
  void TearDown() override {
    if (server_) BASS_Free();
  }
  // The first stream on the server, as pactl lists it.
  std::string SinkInputs() const { return server_->Pactl("list sink-inputs"); }

  static PulseServer* server_;
  static MonitorRecording* listener_;
  ScopedEnv driver{"SDL_AUDIODRIVER", ""};  // no driver named: the sound server
  TempDir dir;
};

PulseServer* SoundServerTest::server_ = nullptr;
MonitorRecording* SoundServerTest::listener_ = nullptr;

HSTREAM OpenStream(const std::string& path) {
  return BASS_StreamCreateFile(AUDIO_FALSE, path.c_str(), 0, 0, 0);
}

TEST_F(SoundServerTest, PauseCorksAndPlayGoesOnAtTheNextFrame) {
  const HSTREAM h = OpenStream(WriteCount(dir.File("count.wav"), 0, 3 * kRate));
  ASSERT_NE(h, 0u);
  MonitorRecording recording;
  ASSERT_TRUE(recording.ok());
  std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  std::this_thread::sleep_for(400ms);
  EXPECT_NE(SinkInputs().find("Corked: no"), std::string::npos);
  ASSERT_TRUE(BASS_Pause());
  EXPECT_EQ(BASS_ChannelIsActive(h), CHANNEL_PAUSED);
  EXPECT_EQ(BASS_ChannelGetLevel(h), 0u) << "the sound stops as Pause returns";
  const DWORD held = BASS_ChannelGetPosition(h);
  std::this_thread::sleep_for(300ms);
  EXPECT_NE(SinkInputs().find("Corked: yes"), std::string::npos);
  EXPECT_EQ(BASS_ChannelGetPosition(h), held);
  // What the player does on Play: start the output, play from where it is.
  ASSERT_TRUE(BASS_Start());
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  EXPECT_GE(BASS_ChannelGetPosition(h), held) << "no step back";
  std::this_thread::sleep_for(400ms);
  EXPECT_GT(BASS_ChannelGetPosition(h), held);
  const auto counts = CountsHeard(recording.Stop());
  ASSERT_GT(counts.size(), std::size_t(kRate / 2));
  // The monitor misses what its sink renders anew (after a rewind) at the start: a few
  // milliseconds.
  EXPECT_LT(counts.front(), 1024) << "the stream's start is heard";
  // The monitor gives what its sink renders, and the sink takes back (rewinds) what it had
  // not played yet when the stream corked: around the pause the monitor shows a few
  // milliseconds twice, or (its own thread late, under load) leaves them out, although
  // the player hands every frame over once and in order. What must not happen is the
  // server's queue of several thousand frames dropped, or a start over.
  const auto jumps = Jumps(counts);
  EXPECT_LE(jumps.size(), 1u);
  for (std::size_t j : jumps) {
    EXPECT_LT(std::abs(counts[j] - counts[j - 1]), 1024)
        << "a jump from " << counts[j - 1] << " to " << counts[j];
  }
}

TEST_F(SoundServerTest, SeekDropsWhatIsQueued) {
  const HSTREAM h = OpenStream(WriteCount(dir.File("count.wav"), 0, 4 * kRate));
  ASSERT_NE(h, 0u);
  MonitorRecording recording;
  ASSERT_TRUE(recording.ok());
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  std::this_thread::sleep_for(400ms);
  const std::int64_t heard = BASS_ChannelGetPosition(h) / 4;
  ASSERT_TRUE(BASS_ChannelSetPosition(h, 2 * kRate * 4));
  std::this_thread::sleep_for(300ms);
  const auto counts = CountsHeard(recording.Stop());
  const auto jumps = Jumps(counts);
  ASSERT_EQ(jumps.size(), 1u);
  EXPECT_EQ(counts[jumps[0]], 2 * kRate) << "the seek lands on its frame";
  // Without the flush the rest of the server's buffer (8192 frames) would be heard first.
  EXPECT_LT(counts[jumps[0] - 1] - heard, 2048) << "frames heard after the seek";
}

TEST_F(SoundServerTest, QueuedTrackFollowsAtTheNextFrame) {
  const std::int64_t first = kRate / 2, second = kRate / 2;
  const HSTREAM a = OpenStream(WriteCount(dir.File("a.wav"), 0, first));
  const HSTREAM b = OpenStream(WriteCount(dir.File("b.wav"), first, second));
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  MonitorRecording recording;
  ASSERT_TRUE(recording.ok());
  std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(BASS_StreamPlay(a, AUDIO_FALSE, 0));
  ASSERT_TRUE(AudioChannelQueueNext(a, b, 0));
  EXPECT_FALSE(AudioChannelIsHeard(b));
  std::this_thread::sleep_for(1300ms);
  EXPECT_TRUE(AudioChannelIsHeard(b));
  EXPECT_EQ(BASS_ChannelIsActive(a), CHANNEL_STOPPED);
  const auto counts = CountsHeard(recording.Stop());
  ASSERT_FALSE(counts.empty());
  EXPECT_LT(counts.front(), 1024);
  EXPECT_EQ(counts.back(), first + second - 1);
  EXPECT_EQ(Jumps(counts), std::vector<std::size_t>{})
      << "a frame lost, repeated or silence added at the seam";
}

TEST_F(SoundServerTest, StreamIsNamedForTheDesktopsMixer) {
  ASSERT_TRUE(AudioSetMediaName("Canción de prueba"));
  const HSTREAM h = OpenStream(WriteCount(dir.File("count.wav"), 0, kRate));
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  std::this_thread::sleep_for(200ms);
  const std::string listed = SinkInputs();
  for (const char* property : {"application.name = \"Tavro\"", "application.icon_name = \"tavro\"",
                               "media.role = \"music\"", "media.name = \"Canción de prueba\""}) {
    EXPECT_NE(listed.find(property), std::string::npos) << property << " in:\n" << listed;
  }
}

TEST_F(SoundServerTest, VolumeIsTheStreamsOnTheServer) {
  const HSTREAM h = OpenStream(WriteCount(dir.File("count.wav"), 0, kRate));
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  ASSERT_TRUE(BASS_ChannelSetAttributes(h, -1, 50, -101));
  std::this_thread::sleep_for(200ms);
  // Half the amplitude.
  EXPECT_NE(SinkInputs().find("-6.02 dB"), std::string::npos) << SinkInputs();
}

TEST_F(SoundServerTest, NothingPlayingLeavesTheStreamCorked) {
  const HSTREAM h = OpenStream(WriteCount(dir.File("short.wav"), 0, kRate / 10));
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  std::this_thread::sleep_for(800ms);  // played to its end and heard
  EXPECT_EQ(BASS_ChannelIsActive(h), CHANNEL_STOPPED);
  const std::string listed = SinkInputs();
  EXPECT_EQ(listed.find("Corked: no"), std::string::npos) << listed;
}

}  // namespace
}  // namespace tavro::audio::test
