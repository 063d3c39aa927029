// The exported functions' contract: every channel function on handle 0, a stale handle
// and a handle of the other kind fails harmlessly with its failure value and
// AUDIO_ERR_BAD_HANDLE; initialisation, the version word and their test seams; the
// error code of the last call.
#include <functional>

#include "audio/extensions.h"
#include "tests/audio/audio_fixture.h"

namespace tavro::audio::test {
namespace {

using fixtures::Format;

// One call on a handle: whether it failed with its failure value.
struct HandleCall {
  const char* name;
  // True when the call gave its failure value. The parameter is a plain DWORD so that music and
  // stream handles both go through the same table; the error code is left to the caller, which
  // reads it straight afterwards.
  std::function<bool(DWORD)> fails;
};

// Built on the first call and shared from then on. The reference matters to callers that search
// it: begin() and end() then belong to the same vector.
const std::vector<HandleCall>& HandleCalls() {
  static const std::vector<HandleCall> calls{
      {"MusicGetName", [](DWORD h) { return BASS_MusicGetName(h) == nullptr; }},
      {"MusicGetLength", [](DWORD h) { return BASS_MusicGetLength(h, AUDIO_FALSE) == DWORD(-1); }},
      {"MusicGetLength(playlen)", [](DWORD h) { return BASS_MusicGetLength(h, AUDIO_TRUE) == DWORD(-1); }},
      {"StreamGetLength", [](DWORD h) { return BASS_StreamGetLength(h) == DWORD(-1); }},
      {"MusicPlayEx", [](DWORD h) { return !BASS_MusicPlayEx(h, 0, 0, AUDIO_TRUE); }},
      {"StreamPlay", [](DWORD h) { return !BASS_StreamPlay(h, AUDIO_TRUE, 0); }},
      {"ChannelIsActive", [](DWORD h) { return BASS_ChannelIsActive(h) == CHANNEL_STOPPED; }},
      {"ChannelGetAttributes",
       [](DWORD h) {
         // The outputs start at 7 so that a refused call which still wrote to them, even a zero,
         // is noticed.
         DWORD f = 7, v = 7;
         int p = 7;
         return !BASS_ChannelGetAttributes(h, &f, &v, &p) && f == 7 && v == 7 && p == 7;
       }},
      {"ChannelSetAttributes", [](DWORD h) { return !BASS_ChannelSetAttributes(h, -1, 50, -101); }},
      {"ChannelGetLevel", [](DWORD h) { return BASS_ChannelGetLevel(h) == DWORD(-1); }},
      {"ChannelGetPosition", [](DWORD h) { return BASS_ChannelGetPosition(h) == DWORD(-1); }},
      {"ChannelSetPosition", [](DWORD h) { return !BASS_ChannelSetPosition(h, 0); }},
      {"MusicFree", [](DWORD h) { return !BASS_MusicFree(h); }},
      {"StreamFree", [](DWORD h) { return !BASS_StreamFree(h); }},
      {"StreamGetFormat",
       [](DWORD h) {
         DWORD rate = 7, channels = 7;
         return !AudioStreamGetFormat(h, &rate, &channels) && rate == 7 && channels == 7;
       }},
  };
  return calls;
}

// Runs the whole table on one handle. `exceptFor` holds names spelled exactly as in the table.
void ExpectAllFail(DWORD handle, const std::vector<std::string>& exceptFor = {}) {
  for (const HandleCall& call : HandleCalls()) {
    if (std::find(exceptFor.begin(), exceptFor.end(), call.name) != exceptFor.end()) continue;
    SCOPED_TRACE(call.name);
    EXPECT_TRUE(call.fails(handle));
    // Read directly after the call, since the next library call would replace the code.
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_BAD_HANDLE);
  }
}

TEST_F(AudioTest, EveryChannelFunctionFailsHarmlesslyOnHandleZero) {
  ExpectAllFail(0);
  // And the output keeps working.
  EXPECT_TRUE(BASS_Start());
  // The successful start has replaced the bad-handle code left by the table.
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_OK);
}

TEST_F(AudioTest, StaleHandlesFailAndAreNeverHandedOutAgain) {
  const std::string path = Module(Format::Mod, "stale", 2, 8);
  const HMUSIC h = Load(path);
  // Played first, so that the handle is freed while its channel is active.
  ASSERT_TRUE(BASS_MusicPlayEx(h, 0, 0, AUDIO_FALSE));
  ASSERT_TRUE(BASS_MusicFree(h));
  ExpectAllFail(h);
  // Loading the same file again gives a reused handle its best chance to show up.
  const HMUSIC again = Load(path);
  EXPECT_NE(again, h);
  EXPECT_LT(std::int32_t(again), 0x7FFFFFFF);
  // A handle with the top bit set, DWORD(-1) included, turns negative here and fails, as does 0,
  // the value of a failed load.
  EXPECT_GT(std::int32_t(again), 0);  // the player tests handles as signed numbers
}

TEST_F(AudioTest, HandlesOfTheOtherKindAreRefused) {
  const HMUSIC module = Load(Module(Format::Xm, "kind", 1, 8));
  const HSTREAM stream = Open(fixtures::WriteTone(dir.File("kind.wav"), 44100, 1, 0.2, 0.5, kWav16));
  // Each handle is paired with the name prefix of the functions that accept it.
  for (auto [handle, valid] : {std::pair{DWORD(module), "Music"}, std::pair{DWORD(stream), "Stream"}}) {
    for (const char* name : {"MusicGetName", "MusicGetLength", "StreamGetLength", "StreamGetFormat",
                             "MusicPlayEx", "StreamPlay", "MusicFree", "StreamFree"}) {
      // rfind from position 0 is a prefix test: for the module, "MusicPlayEx" is skipped and
      // "StreamPlay" is tried, so each handle meets four functions of the other kind.
      if (std::string(name).rfind(valid, 0) == 0) continue;
      SCOPED_TRACE(name);
      const auto& calls = HandleCalls();
      // Wrapping one side in std::string compares the text; two const char pointers would compare
      // addresses.
      const auto it = std::find_if(calls.begin(), calls.end(),
                                   [&](const HandleCall& c) { return c.name == std::string(name); });
      // A name missing from the table must end the test here, before the iterator is dereferenced.
      ASSERT_NE(it, calls.end());
      EXPECT_TRUE(it->fails(handle));
      EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_BAD_HANDLE);
    }
  }
  // Both still work as what they are.
  EXPECT_TRUE(BASS_MusicPlayEx(module, 0, 0, AUDIO_FALSE));
  EXPECT_TRUE(BASS_StreamPlay(stream, AUDIO_FALSE, 0));
}

TEST_F(AudioTest, ErrorCodeIsThatOfTheLastCall) {
  EXPECT_FALSE(BASS_MusicFree(0));
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_BAD_HANDLE);
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_BAD_HANDLE);  // asking does not clear it
  EXPECT_TRUE(BASS_Start());
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_OK);
  // The fixture has already opened the output, so a second initialisation is refused whatever its
  // arguments.
  EXPECT_FALSE(BASS_Init(AUDIO_DEVICE_NONE, kRate, 0, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_ALREADY_INIT);
}

TEST_F(AudioTest, PlayArgumentsAreChecked) {
  const HMUSIC module = Load(Module(Format::It, "args", 2, 8));
  // The module has two orders, 0 and 1, so order 2 in the low word is the first position past the
  // end.
  EXPECT_FALSE(BASS_MusicPlayEx(module, MAKELONG(2, 0), 0, AUDIO_FALSE));
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_POSITION);
  EXPECT_FALSE(BASS_MusicPlayEx(module, 0, 0x100, AUDIO_FALSE));
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_BAD_ARG);
  // Neither refused call may have started the module.
  EXPECT_EQ(BASS_ChannelIsActive(module), CHANNEL_STOPPED);
  const std::string path = Module(Format::It, "args", 2, 8);
  EXPECT_EQ(BASS_MusicLoad(AUDIO_FALSE, path.c_str(), 0, 0, 0x8000), 0u);  // unknown flag
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_BAD_ARG);
  EXPECT_EQ(BASS_MusicLoad(AUDIO_TRUE, path.c_str(), 0, 0, 0), 0u);  // from memory
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_BAD_ARG);
  EXPECT_EQ(BASS_MusicLoad(AUDIO_FALSE, nullptr, 0, 0, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_BAD_ARG);
  // The path names a module, not a sound file, yet the code expected is the one for a bad
  // argument.
  EXPECT_EQ(BASS_StreamCreateFile(AUDIO_FALSE, path.c_str(), 0, 0, 4), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_BAD_ARG);
}

TEST_F(AudioTest, LengthInBytesNeedsTheCalculateLengthFlag) {
  const std::string path = Module(Format::S3m, "len", 2, 8);
  // Loaded directly to choose the flags: ramping alone, without the one that calculates the
  // length.
  const HMUSIC h = BASS_MusicLoad(AUDIO_FALSE, path.c_str(), 0, 0, MUSIC_FLAG_RAMP);
  ASSERT_NE(h, 0u);
  // The length in orders is known without that flag; only the length in bytes depends on it.
  EXPECT_EQ(BASS_MusicGetLength(h, AUDIO_FALSE), 2u);
  EXPECT_EQ(BASS_MusicGetLength(h, AUDIO_TRUE), DWORD(-1));
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_NO_LENGTH);
}

TEST_F(AudioTest, FreeReleasesEveryChannel) {
  const HMUSIC module = Load(Module(Format::Mtm, "free", 2, 8));
  const HSTREAM stream = Open(fixtures::WriteTone(dir.File("free.wav"), 44100, 1, 0.2, 0.5, kWav16));
  ASSERT_TRUE(BASS_MusicPlayEx(module, 0, 0, AUDIO_FALSE));
  ASSERT_TRUE(BASS_StreamPlay(stream, AUDIO_FALSE, 0));
  ASSERT_TRUE(BASS_Free());
  // The output has to be open again before the old handles are tried, or the calls would report
  // AUDIO_ERR_NOT_INIT instead of a bad handle.
  ASSERT_TRUE(BASS_Init(AUDIO_DEVICE_NONE, kRate, 0, nullptr));
  ExpectAllFail(module);
  ExpectAllFail(stream);
  // Both channels were playing when the output was closed; silence shows that neither carried over
  // into the new one.
  EXPECT_EQ(Peak(MixSeconds(0.1)), 0);
}

// Without the fixture: the output closed, opened and refused.
TEST(AudioInit, CallsBeforeInitFailWithNotInit) {
  EXPECT_FALSE(BASS_Start());
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_NOT_INIT);
  EXPECT_FALSE(BASS_Free());
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_NOT_INIT);
  // The file does not exist either, but the closed output is what gets reported.
  EXPECT_EQ(BASS_MusicLoad(AUDIO_FALSE, "/nonexistent.mod", 0, 0, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_NOT_INIT);
  std::int16_t out[4];
  EXPECT_FALSE(testing::Mix(out, 2));
}

TEST(AudioInit, BadArgumentsAreRefused) {
  struct Case {
    int device;
    DWORD freq, flags;
    int error;
  };
  // Each row spoils one value of device 0, 48000 Hz, flags 0: the device, the flags, then a rate
  // too low and one too high.
  for (const Case& c : {Case{-2, 48000, 0, AUDIO_ERR_BAD_DEVICE}, Case{0, 48000, 1, AUDIO_ERR_BAD_ARG},
                        Case{0, 100, 0, AUDIO_ERR_BAD_ARG}, Case{0, 1000000, 0, AUDIO_ERR_BAD_ARG}}) {
    SCOPED_TRACE(::testing::Message() << "device " << c.device << " freq " << c.freq << " flags " << c.flags);
    EXPECT_FALSE(BASS_Init(c.device, c.freq, c.flags, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), c.error);
  }
  EXPECT_FALSE(BASS_Free());  // nothing was opened
}

TEST(AudioInit, VersionWordAndItsSeam) {
  EXPECT_EQ(BASS_GetVersion(), MAKELONG(1, 2));
  // MAKELONG puts 1 in the low word and 2 in the high one: 2 * 0x10000 + 1 = 0x20001.
  EXPECT_EQ(BASS_GetVersion(), 0x20001u);
  testing::SetReportedVersion(MAKELONG(1, 3));
  EXPECT_EQ(BASS_GetVersion(), MAKELONG(1, 3));
  // The reported version outlives the test, so it is put back for whatever runs next in the
  // process.
  testing::SetReportedVersion(std::nullopt);
  EXPECT_EQ(BASS_GetVersion(), 0x20001u);
}

TEST(AudioInit, DeviceOpenFailureSeam) {
  testing::SetDeviceOpenFails(true);
  EXPECT_FALSE(BASS_Init(AUDIO_DEVICE_DEFAULT, kRate, 0, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_NO_DEVICE);
  // Switched back before the assertion below, which could otherwise leave the test with the
  // failure still in force.
  testing::SetDeviceOpenFails(false);
  ASSERT_TRUE(BASS_Init(AUDIO_DEVICE_DEFAULT, kRate, 0, nullptr)) << BASS_ErrorGetCode();
  std::int16_t out[4];
  EXPECT_FALSE(testing::Mix(out, 2));  // a real device mixes by itself
  // Closed again, because an output left open would make the next test's initialisation fail as
  // already done.
  EXPECT_TRUE(BASS_Free());
}

TEST(AudioInit, NoDeviceWhenSdlHasNone) {
  const char* saved = std::getenv("SDL_AUDIODRIVER");
  // Copied before setenv, which may invalidate the pointer getenv returned. Afterwards `saved`
  // only tells whether the variable was set at all, so that an unset one is removed again rather
  // than set to nothing.
  const std::string keep = saved ? saved : "";
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_FALSE(BASS_Init(AUDIO_DEVICE_DEFAULT, kRate, 0, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_NO_DEVICE);
  if (saved) {
    ::setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
  } else {
    ::unsetenv("SDL_AUDIODRIVER");
  }
  // A failed open leaves nothing behind: the next one works.
  ASSERT_TRUE(BASS_Init(AUDIO_DEVICE_NONE, kRate, 0, nullptr));
  EXPECT_TRUE(BASS_Free());
}

}  // namespace
}  // namespace tavro::audio::test
