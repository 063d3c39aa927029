// Thousands of random calls from the test thread while SDL's dummy driver's callback
// mixes and the decoder thread decodes: loads, frees, plays, pauses, stops, seeks,
// attribute changes and queries, and now and then closing and reopening the output.
// Meant to run under ThreadSanitizer as well (TAVRO_SANITIZE=thread).
#include <chrono>
#include <random>
#include <thread>

#include "tests/audio/audio_fixture.h"

namespace tavro::audio::test {
namespace {

// One thread makes all the API calls, so races can arise only between it and the library's own
// threads. Most results are ignored because a call may name a dead handle or the wrong kind;
// loading, freeing and reopening are asserted.
TEST(Stress, RandomCallsWhileTheCallbackMixes) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  TempDir dir;
  const std::vector<std::string> modules{
      fixtures::WriteModule(dir.Path(), fixtures::Format::Mod, "a", 3, 8, {1, 200, 64}),
      fixtures::WriteModule(dir.Path(), fixtures::Format::It, "b", 2, 4, {1, 255, 64}),
  };
  const std::vector<std::string> streams{
      fixtures::WriteTone(dir.File("a.wav"), 22050, 1, 0.2, 0.5, kWav16),
      fixtures::WriteTone(dir.File("b.mp3"), 44100, 2, 0.3, 0.5, kMp3),
      fixtures::WriteTone(dir.File("c.wav"), 48000, 2, 0.1, 0.5, kWav16),
  };
  ASSERT_TRUE(BASS_Init(AUDIO_DEVICE_DEFAULT, kRate, 0, nullptr)) << BASS_ErrorGetCode();

  // A fixed seed repeats the same draws on each run of a build; only the thread timing varies.
  std::mt19937 rng(20240611);
  // Gives 0 to n - 1. n must be above zero, hence the empty() checks before drawing from handles.
  const auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
  std::vector<DWORD> handles;  // modules and streams alike
  // Parallel to handles: entry k tells which free function handles[k] needs, so both vectors must
  // change together.
  std::vector<bool> isModule;
  int played = 0;
  for (int i = 0; i < 4000; ++i) {
    // About one call in ten gets an arbitrary number below 1000, as does every call while nothing
    // is loaded.
    const DWORD h = handles.empty() || pick(10) == 0 ? DWORD(pick(1000))
                                                     : handles[std::size_t(pick(int(handles.size())))];
    switch (pick(16)) {
      case 0:
        if (handles.size() < 12) {
          const DWORD m =
              BASS_MusicLoad(AUDIO_FALSE, modules[std::size_t(pick(2))].c_str(), 0, 0, kMusicFlags);
          ASSERT_NE(m, 0u);
          handles.push_back(m);
          isModule.push_back(true);
        }
        break;
      case 1:
        if (handles.size() < 12) {
          const DWORD s = BASS_StreamCreateFile(AUDIO_FALSE, streams[std::size_t(pick(3))].c_str(), 0, 0, 0);
          ASSERT_NE(s, 0u);
          handles.push_back(s);
          isModule.push_back(false);
        }
        break;
      case 2:
        if (!handles.empty()) {
          const std::size_t k = std::size_t(pick(int(handles.size())));
          // A listed handle must still be live, even if it was stopped or played out, so this free
          // has to succeed.
          ASSERT_TRUE(isModule[k] ? BASS_MusicFree(handles[k]) : BASS_StreamFree(handles[k]));
          handles.erase(handles.begin() + std::ptrdiff_t(k));
          isModule.erase(isModule.begin() + std::ptrdiff_t(k));
        }
        break;
      case 3:
        played +=
            BASS_MusicPlayEx(h, MAKELONG(WORD(pick(3)), WORD(pick(8))), pick(2) * PLAY_FLAG_LOOP, pick(2));
        break;
      case 4:
        played += BASS_StreamPlay(h, pick(2), DWORD(pick(2)) * PLAY_FLAG_LOOP);
        break;
      case 5:
        BASS_Pause();
        break;
      case 6:
        BASS_Start();
        break;
      case 7:
        if (pick(4) == 0) BASS_Stop();
        break;
      case 8:
        // Either an order and row packed in one value (order 2, row 7 gives 0x00070002) or a plain
        // offset, whichever kind h is.
        BASS_ChannelSetPosition(h, pick(2) ? MAKELONG(WORD(pick(3)), WORD(pick(8))) : DWORD(pick(60000)));
        break;
      case 9:
        // -1 leaves the frequency alone; volume spans 0 to 100 and pan -100 to 100.
        BASS_ChannelSetAttributes(h, -1, pick(101), pick(201) - 100);
        break;
      case 10: {
        DWORD f, v;
        int p;
        BASS_ChannelGetAttributes(h, &f, &v, &p);
        break;
      }
      case 11:
        BASS_ChannelGetLevel(h);
        BASS_ChannelGetPosition(h);
        break;
      case 12:
        BASS_ChannelIsActive(h);
        BASS_MusicGetName(h);
        BASS_MusicGetLength(h, pick(2));
        BASS_StreamGetLength(h);
        break;
      case 13:
        std::this_thread::sleep_for(std::chrono::microseconds(pick(3000)));
        break;
      case 14:
        // Reached about once in 16 * 200 = 3200 turns.
        if (pick(200) == 0) {  // everything goes at once, and comes back
          ASSERT_TRUE(BASS_Free());
          // BASS_Free took these handles with it; a kept one would fail the assertion in case 2.
          handles.clear();
          isModule.clear();
          ASSERT_TRUE(BASS_Init(AUDIO_DEVICE_DEFAULT, kRate, 0, nullptr));
        }
        break;
      default:
        std::this_thread::yield();
        break;
    }
  }
  // Two cases of 16 make about 500 play attempts, so 100 leaves room for refused ones.
  EXPECT_GT(played, 100);
  EXPECT_TRUE(BASS_Free());
}

}  // namespace
}  // namespace tavro::audio::test
