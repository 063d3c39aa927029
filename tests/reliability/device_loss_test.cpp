// The output device going away in the middle of playback: a private PulseAudio server
// with a null sink, SDL opened on it, the server stopped (or killed) while a module and
// a stream play. Every call into the layer must still return promptly, and freeing the
// output must not wait on the dead server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "audio/layer.h"
#include "tests/common/fixtures.h"
#include "tests/common/pulse_server.h"
#include "tests/reliability/reliability.h"

extern char** environ;

namespace tavro::reliability {
namespace {

namespace fs = std::filesystem;
using fixtures::PulseServer;
using namespace std::chrono_literals;

constexpr DWORD kMusicFlags = MUSIC_FLAG_RAMP | MUSIC_FLAG_SURROUND | MUSIC_FLAG_CALCLEN;
// Longest any one call may take once the server is gone.
constexpr double kCallSeconds = 2.0;

// Sets an environment variable for the test's length.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_.empty()) {
      ::unsetenv(name_);
    } else {
      ::setenv(name_, old_.c_str(), 1);
    }
  }

 private:
  const char* name_;
  std::string old_;
};

// Runs `call` under a deadline of its own.
template <typename Fn>
auto Prompt(const char* what, Fn&& call) {
  const Deadline deadline(std::string(what) + " after the output device went away", kCallSeconds);
  return call();
}

class DeviceLoss : public ::testing::TestWithParam<int> {};

TEST_P(DeviceLoss, EveryCallReturnsPromptlyOnceTheServerIsGone) {
  if (!PulseServer::Installed()) GTEST_SKIP() << "pulseaudio is not installed (scripts/deps.sh installs it)";
  PulseServer server;
  ASSERT_TRUE(server.Start()) << "the private PulseAudio server did not start";
  server.PointClientsHere();
  const ScopedEnv driver("SDL_AUDIODRIVER", "pulseaudio");

  const fs::path dir = fs::temp_directory_path() / ("tavro-loss-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string module = fixtures::WriteModule(dir.string(), fixtures::Format::Xm, "loss", 8, 16);
  const std::string wav =
      fixtures::WriteTone((dir / "loss.wav").string(), 44100, 2, 2.0, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  {
    const Deadline deadline("BASS_Init on the private server", 15);
    ASSERT_TRUE(BASS_Init(AUDIO_DEVICE_DEFAULT, 48000, 0, nullptr)) << BASS_ErrorGetCode();
  }
  ASSERT_TRUE(BASS_Start());
  const HMUSIC music = BASS_MusicLoad(AUDIO_FALSE, module.c_str(), 0, 0, kMusicFlags);
  const HSTREAM stream = BASS_StreamCreateFile(AUDIO_FALSE, wav.c_str(), 0, 0, 0);
  ASSERT_NE(music, 0u);
  ASSERT_NE(stream, 0u);
  ASSERT_TRUE(BASS_MusicPlayEx(music, 0, PLAY_FLAG_LOOP, AUDIO_TRUE));
  ASSERT_TRUE(BASS_StreamPlay(stream, AUDIO_TRUE, PLAY_FLAG_LOOP));

  // The server's sink pulls the mix in real time: the positions move.
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (BASS_ChannelGetPosition(stream) < 44100 * 4 / 2 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_GE(BASS_ChannelGetPosition(stream), DWORD(44100 * 4 / 2)) << "the output does not play";

  server.Stop(GetParam());
  const DWORD atLoss = BASS_ChannelGetPosition(stream);

  // Two seconds of what the player does: ticks, volume, and now and then the transport,
  // a seek and loads. A seek holds the position where it put it until the device next
  // asks for sound (171 ms at most), so they come only every half a second or so, or
  // they would hide the progress this watches for.
  DWORD advanced = 0;  // bytes the position moved forward, seeks aside
  DWORD last = atLoss;
  const auto end = std::chrono::steady_clock::now() + 2s;
  for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
    for (DWORD h : {music, stream}) {
      Prompt("BASS_ChannelGetLevel", [&] { return BASS_ChannelGetLevel(h); });
      Prompt("BASS_ChannelIsActive", [&] { return BASS_ChannelIsActive(h); });
      Prompt("BASS_ChannelGetAttributes",
             [&] { return BASS_ChannelGetAttributes(h, nullptr, nullptr, nullptr); });
      EXPECT_TRUE(Prompt("BASS_ChannelSetAttributes",
                         [&] { return BASS_ChannelSetAttributes(h, -1, round % 100, -101); }));
    }
    const DWORD now = Prompt("BASS_ChannelGetPosition", [&] { return BASS_ChannelGetPosition(stream); });
    if (now > last) advanced += now - last;  // a seek back to 0 below is no progress
    last = now;
    if (round % 50 == 0) {
      EXPECT_TRUE(Prompt("BASS_Pause", [] { return BASS_Pause(); }));
      EXPECT_TRUE(Prompt("BASS_Start", [] { return BASS_Start(); }));
      EXPECT_TRUE(Prompt("BASS_MusicPlayEx", [&] {
        return BASS_MusicPlayEx(music, BASS_ChannelGetPosition(music), PLAY_FLAG_LOOP, AUDIO_FALSE);
      }));
      EXPECT_TRUE(Prompt("BASS_ChannelSetPosition", [&] { return BASS_ChannelSetPosition(stream, 0); }));
      last = BASS_ChannelGetPosition(stream);
      EXPECT_TRUE(
          Prompt("BASS_StreamPlay", [&] { return BASS_StreamPlay(stream, AUDIO_FALSE, PLAY_FLAG_LOOP); }));
      const HMUSIC extra = Prompt(
          "BASS_MusicLoad", [&] { return BASS_MusicLoad(AUDIO_FALSE, module.c_str(), 0, 0, kMusicFlags); });
      EXPECT_NE(extra, 0u);
      EXPECT_TRUE(Prompt("BASS_MusicFree", [&] { return BASS_MusicFree(extra); }));
      const HSTREAM other = Prompt("BASS_StreamCreateFile",
                                   [&] { return BASS_StreamCreateFile(AUDIO_FALSE, wav.c_str(), 0, 0, 0); });
      EXPECT_NE(other, 0u);
      EXPECT_TRUE(Prompt("BASS_StreamFree", [&] { return BASS_StreamFree(other); }));
    }
    std::this_thread::sleep_for(10ms);
  }
  const double seconds = advanced / (44100.0 * 4);
  std::cout << "after the server went away the stream position moved on by " << seconds << " s in 2 s\n";
  // SDL goes on calling a lost device's callback at the device's pace: the track's time
  // keeps running, so the face does not freeze. Real time less the seeks' holds is about
  // 1.4 s; a quarter of real time is the floor.
  EXPECT_GT(seconds, 0.5);

  EXPECT_TRUE(Prompt("BASS_Stop", [] { return BASS_Stop(); }));
  EXPECT_TRUE(Prompt("BASS_Free", [] { return BASS_Free(); }));
  // With no server to talk to, opening the output fails with an error, promptly.
  {
    const Deadline deadline("BASS_Init with the server gone", 15);
    EXPECT_FALSE(BASS_Init(AUDIO_DEVICE_DEFAULT, 48000, 0, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_NO_DEVICE);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// On the sound server's own output (no SDL driver named): the server is killed while a
// stream plays, the track goes on unheard, and once a server answers on the same socket
// again the player's stream is back on it, playing.
TEST(ServerReturn, TheStreamComesBackWhenTheServerDoes) {
  if (!PulseServer::Installed()) GTEST_SKIP() << "pulseaudio is not installed (scripts/deps.sh installs it)";
  PulseServer server;
  ASSERT_TRUE(server.Start()) << "the private PulseAudio server did not start";
  server.PointClientsHere();
  const ScopedEnv driver("SDL_AUDIODRIVER", "");
  const fs::path dir = fs::temp_directory_path() / ("tavro-return-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string wav = fixtures::WriteTone((dir / "return.wav").string(), 48000, 2, 30.0, 0.5,
                                              SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  {
    const Deadline deadline("BASS_Init on the private server", 15);
    ASSERT_TRUE(BASS_Init(AUDIO_DEVICE_DEFAULT, 48000, 0, nullptr)) << BASS_ErrorGetCode();
  }
  const HSTREAM stream = BASS_StreamCreateFile(AUDIO_FALSE, wav.c_str(), 0, 0, 0);
  ASSERT_NE(stream, 0u);
  ASSERT_TRUE(BASS_StreamPlay(stream, AUDIO_FALSE, 0));
  const auto playing = [&] {
    return server.Pactl("list sink-inputs").find("Corked: no") != std::string::npos;
  };
  const auto waitFor = [](auto&& what, std::chrono::seconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (!what() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
    return what();
  };
  EXPECT_TRUE(waitFor(playing, 5s)) << "the stream does not play on the server";

  server.Stop(SIGKILL);
  const DWORD atLoss = Prompt("BASS_ChannelGetPosition", [&] { return BASS_ChannelGetPosition(stream); });
  std::this_thread::sleep_for(1500ms);
  const DWORD later = Prompt("BASS_ChannelGetPosition", [&] { return BASS_ChannelGetPosition(stream); });
  EXPECT_GT(later - atLoss, DWORD(48000 * 4 / 2)) << "the track stood still while no server answered";
  EXPECT_EQ(BASS_ChannelIsActive(stream), CHANNEL_PLAYING);

  ASSERT_TRUE(server.Start()) << "the private PulseAudio server did not start again";
  EXPECT_TRUE(waitFor(playing, 10s)) << "the stream is not back on the server";
  EXPECT_TRUE(Prompt("BASS_Pause", [] { return BASS_Pause(); }));
  EXPECT_TRUE(waitFor([&] { return !playing(); }, 5s)) << "Pause does not cork the new stream";
  EXPECT_TRUE(Prompt("BASS_Free", [] { return BASS_Free(); }));
  std::error_code ec;
  fs::remove_all(dir, ec);
}

std::string SignalName(const ::testing::TestParamInfo<int>& info) {
  return info.param == SIGKILL ? "Killed" : "Stopped";
}

INSTANTIATE_TEST_SUITE_P(Server, DeviceLoss, ::testing::Values(SIGTERM, SIGKILL), SignalName);

}  // namespace
}  // namespace tavro::reliability
