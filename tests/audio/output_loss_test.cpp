// The output device lost in the middle of playback and back again. SDL's disk driver
// writes into a named pipe that the test reads: when the reader goes away (and the
// pipe's folder with it) the writes fail and SDL gives the device up, and opening it
// fails, as when a sound server dies; when the pipe and a reader are back, the layer's
// next open goes through, as when the server is started again, and the track is heard
// again.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "tests/audio/audio_fixture.h"

namespace tavro::audio::test {
namespace {

using namespace std::chrono_literals;

// Reads what SDL writes into the pipe at `path`, until destroyed (then the pipe has no
// reader and the next write fails with EPIPE).
class PipeReader {
 public:
  explicit PipeReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK)) {
    thread_ = std::thread([this] { run(); });
  }
  ~PipeReader() {
    quit_.store(true);
    thread_.join();
    ::close(fd_);
  }
  bool open() const { return fd_ >= 0; }
  // The 16-bit stereo samples read so far.
  Samples samples() const {
    std::lock_guard guard(lock_);
    Samples s(bytes_.size() / 4 * 2);
    if (!s.empty()) std::memcpy(s.data(), bytes_.data(), s.size() * 2);
    return s;
  }

 private:
  void run() {
    std::vector<std::uint8_t> buffer(65536);
    while (!quit_.load()) {
      const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
      if (n > 0) {
        std::lock_guard guard(lock_);
        bytes_.insert(bytes_.end(), buffer.begin(), buffer.begin() + n);
      } else {
        std::this_thread::sleep_for(2ms);  // no writer yet, or nothing written yet
      }
    }
  }

  int fd_;
  std::atomic<bool> quit_{false};
  std::thread thread_;
  mutable std::mutex lock_;
  std::vector<std::uint8_t> bytes_;
};

// Ignores SIGPIPE for the scope: a write into a pipe nobody reads fails instead.
class IgnoreBrokenPipes {
 public:
  IgnoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old_);
  }
  ~IgnoreBrokenPipes() { ::sigaction(SIGPIPE, &old_, nullptr); }

 private:
  struct sigaction old_ {};
};

TEST(OutputLoss, TheTrackGoesOnWhereItWasOnceTheDeviceIsBack) {
  TempDir dir;
  const std::string folder = dir.File("server"), pipe = folder + "/out.pipe";
  const auto makePipe = [&] {
    std::filesystem::create_directory(folder);
    return ::mkfifo(pipe.c_str(), 0600) == 0;
  };
  ASSERT_TRUE(makePipe());
  const IgnoreBrokenPipes ignore;
  const ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  const ScopedEnv file("SDL_DISKAUDIOFILE", pipe);
  const std::string path = fixtures::WriteTone(dir.File("long.wav"), 44100, 2, 20.0, 0.5, kWav16);

  auto reader = std::make_unique<PipeReader>(pipe);
  ASSERT_TRUE(reader->open());
  ASSERT_TRUE(BASS_Init(AUDIO_DEVICE_DEFAULT, kRate, 0, nullptr)) << BASS_ErrorGetCode();
  const HSTREAM h = BASS_StreamCreateFile(AUDIO_FALSE, path.c_str(), 0, 0, 0);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  std::this_thread::sleep_for(600ms);
  EXPECT_GT(Peak(reader->samples()), 0.45 * 32767);

  reader.reset();  // the device is lost
  std::filesystem::remove_all(folder);
  const auto lostAt = std::chrono::steady_clock::now();
  const DWORD atLoss = BASS_ChannelGetPosition(h);
  std::this_thread::sleep_for(1500ms);
  // The track goes on unheard, as on a lost device, and still plays.
  EXPECT_GT(BASS_ChannelGetPosition(h), atLoss + DWORD(0.5 * 44100 * 4));
  EXPECT_EQ(BASS_ChannelIsActive(h), CHANNEL_PLAYING);

  ASSERT_TRUE(makePipe());  // the device is back
  reader = std::make_unique<PipeReader>(pipe);
  ASSERT_TRUE(reader->open());
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (reader->samples().size() < std::size_t(kRate) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  Samples after = reader->samples();
  ASSERT_GE(after.size(), std::size_t(kRate)) << "the output was not opened again";
  // SDL opens a device paused: on a busy machine its thread may write one buffer of
  // silence before the layer starts it.
  std::size_t silent = 0;
  while (silent < kDeviceBuffer && after[2 * silent] == 0 && after[2 * silent + 1] == 0) ++silent;
  after.erase(after.begin(), after.begin() + std::ptrdiff_t(2 * silent));
  EXPECT_NEAR(Peak(after), 0.5 * 32767, 0.02 * 32767);
  EXPECT_NEAR(Crossings(after, 0), 440.0 * double(after.size() / 2) / kRate, 3);
  // It went on from where the track had got to, in step with the clock: not from its
  // start, not from where it was lost.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lostAt).count();
  EXPECT_NEAR(double(BASS_ChannelGetPosition(h) - atLoss) / (44100 * 4), seconds, 0.5);
  EXPECT_TRUE(BASS_Free());
}

}  // namespace
}  // namespace tavro::audio::test
