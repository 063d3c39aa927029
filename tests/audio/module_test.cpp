// Module channels through the real engine: titles and lengths of every format, positions
// while playing and after seeks, looping and ending, pause, stop and reset, volume and
// panning, read back from the mixed samples.
#include <fstream>

#include "audio/internal.h"
#include "tests/audio/audio_fixture.h"

namespace tavro::audio::test {
namespace {

using fixtures::Format;

// One row lasts 3 ticks at 125 BPM: 60 ms.
const fixtures::ModuleOptions kFast{3, 125, 64};
constexpr double kRow = 0.06;

// Rows played since the start for a position word of a module with `rows` rows per order.
int RowIndex(DWORD pos, int rows) { return LOWORD(pos) * rows + HIWORD(pos); }

class ModuleTest : public AudioTest, public ::testing::WithParamInterface<Format> {};

TEST_P(ModuleTest, TitleOrdersAndLength) {
  const HMUSIC h = Load(Module(GetParam(), "My Song", 5, 16, kFast));
  ASSERT_NE(h, 0u);
  EXPECT_STREQ(BASS_MusicGetName(h), "My Song");
  EXPECT_EQ(BASS_MusicGetLength(h, AUDIO_FALSE), 5u);
  // 80 rows of 60 ms, as 16-bit stereo at 48000 Hz.
  EXPECT_NEAR(double(BASS_MusicGetLength(h, AUDIO_TRUE)), 80 * kRow * kRate * 4, kRate * 4 * 0.01);
  DWORD freq = 0, volume = 0;
  int pan = 7;
  ASSERT_TRUE(BASS_ChannelGetAttributes(h, &freq, &volume, &pan));
  EXPECT_EQ(freq, DWORD(kRate));
  EXPECT_EQ(volume, 100u);
  EXPECT_EQ(pan, 0);
  EXPECT_EQ(BASS_ChannelIsActive(h), CHANNEL_STOPPED);  // loaded, not yet played
}

TEST_P(ModuleTest, EmptyTitleIsAnEmptyString) {
  const HMUSIC h = Load(Module(GetParam(), "", 1, 4, kFast));
  ASSERT_NE(BASS_MusicGetName(h), nullptr);
  EXPECT_STREQ(BASS_MusicGetName(h), "");
}

TEST_P(ModuleTest, OrderAndRowAdvanceWhilePlaying) {
  const HMUSIC h = Load(Module(GetParam(), "advance", 4, 16, kFast));
  ASSERT_TRUE(BASS_MusicPlayEx(h, MAKELONG(0, 0), 0, AUDIO_FALSE));
  EXPECT_EQ(BASS_ChannelIsActive(h), CHANNEL_PLAYING);
  const Samples s = MixSeconds(20.5 * kRow);
  EXPECT_GT(Peak(s), 3000);  // the tone is heard
  const DWORD pos = BASS_ChannelGetPosition(h);
  EXPECT_EQ(LOWORD(pos), 1);  // row 20 = order 1, row 4
  EXPECT_NEAR(RowIndex(pos, 16), 20, 1);
}

TEST_P(ModuleTest, SetPositionLandsThereAndPlaysOnFromIt) {
  const HMUSIC h = Load(Module(GetParam(), "seek", 4, 16, kFast));
  ASSERT_TRUE(BASS_MusicPlayEx(h, 0, 0, AUDIO_FALSE));
  MixSeconds(0.1);
  ASSERT_TRUE(BASS_ChannelSetPosition(h, MAKELONG(2, 5)));
  EXPECT_EQ(BASS_ChannelGetPosition(h), MAKELONG(2, 5));
  const Samples s = MixSeconds(3.5 * kRow);
  EXPECT_GT(Peak(s), 3000);  // the note held at the target sounds at once
  EXPECT_EQ(LOWORD(BASS_ChannelGetPosition(h)), 2);
  EXPECT_NEAR(HIWORD(BASS_ChannelGetPosition(h)), 8, 1);
  // Places the module does not have are refused and change nothing.
  const DWORD before = BASS_ChannelGetPosition(h);
  EXPECT_FALSE(BASS_ChannelSetPosition(h, MAKELONG(4, 0)));
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_POSITION);
  EXPECT_FALSE(BASS_ChannelSetPosition(h, MAKELONG(0, 64)));  // no pattern here has 65 rows
  EXPECT_EQ(BASS_ChannelGetPosition(h), before);
}

TEST_P(ModuleTest, WithoutLoopTheChannelEndsWithTheSong) {
  const HMUSIC h = Load(Module(GetParam(), "once", 2, 4, kFast));  // 8 rows: 0.48 s
  ASSERT_TRUE(BASS_MusicPlayEx(h, 0, 0, AUDIO_FALSE));
  MixSeconds(0.4);
  EXPECT_EQ(BASS_ChannelIsActive(h), CHANNEL_PLAYING);
  MixSeconds(0.2);
  EXPECT_EQ(BASS_ChannelIsActive(h), CHANNEL_STOPPED);
  EXPECT_EQ(BASS_ChannelGetLevel(h), DWORD(-1));
  EXPECT_EQ(Peak(MixSeconds(0.1)), 0);
  // Played again from a place of its own, without reset, it plays from there.
  ASSERT_TRUE(BASS_MusicPlayEx(h, MAKELONG(1, 0), 0, AUDIO_FALSE));
  EXPECT_EQ(BASS_ChannelIsActive(h), CHANNEL_PLAYING);
  EXPECT_GT(Peak(MixSeconds(0.1)), 3000);
}

TEST_P(ModuleTest, WithLoopTheSongStartsAgain) {
  const HMUSIC h = Load(Module(GetParam(), "loop", 2, 4, kFast));
  ASSERT_TRUE(BASS_MusicPlayEx(h, 0, PLAY_FLAG_LOOP, AUDIO_FALSE));
  MixSeconds(10.5 * kRow);  // once through (8 rows) and 2.5 rows into the next pass
  EXPECT_EQ(BASS_ChannelIsActive(h), CHANNEL_PLAYING);
  EXPECT_NEAR(RowIndex(BASS_ChannelGetPosition(h), 4), 2, 1);
  EXPECT_GT(Peak(MixSeconds(0.1)), 3000);
}

TEST_P(ModuleTest, PauseHoldsThePlaceAndPlayContinuesFromIt) {
  const HMUSIC h = Load(Module(GetParam(), "pause", 4, 16, kFast));
  ASSERT_TRUE(BASS_MusicPlayEx(h, 0, 0, AUDIO_FALSE));
  MixSeconds(6.5 * kRow);
  ASSERT_TRUE(BASS_Pause());
  const DWORD held = BASS_ChannelGetPosition(h);
  EXPECT_EQ(BASS_ChannelIsActive(h), CHANNEL_PAUSED);
  EXPECT_EQ(BASS_ChannelGetLevel(h), 0u);
  EXPECT_EQ(Peak(MixSeconds(0.5)), 0);
  EXPECT_EQ(BASS_ChannelGetPosition(h), held);
  // What the player does on Play: start the output, play from the current place.
  ASSERT_TRUE(BASS_Start());
  ASSERT_TRUE(BASS_MusicPlayEx(h, BASS_ChannelGetPosition(h), 0, AUDIO_FALSE));
  EXPECT_EQ(BASS_ChannelIsActive(h), CHANNEL_PLAYING);
  MixSeconds(2 * kRow);
  EXPECT_NEAR(RowIndex(BASS_ChannelGetPosition(h), 16), RowIndex(held, 16) + 2, 1);
}

TEST_P(ModuleTest, StopKeepsThePlaceAndResetStartsOverAsAFreshLoad) {
  const std::string path = Module(GetParam(), "reset", 4, 16, kFast);
  const HMUSIC h = Load(path);
  ASSERT_TRUE(BASS_MusicPlayEx(h, 0, 0, AUDIO_FALSE));
  const Samples first = MixSeconds(0.3);
  MixSeconds(1.0);
  ASSERT_TRUE(BASS_Stop());
  EXPECT_EQ(BASS_ChannelIsActive(h), CHANNEL_STOPPED);
  EXPECT_NE(BASS_ChannelGetPosition(h), 0u);  // the place is kept
  ASSERT_TRUE(BASS_Start());
  EXPECT_EQ(Peak(MixSeconds(0.1)), 0);  // stopped channels stay silent after Start
  ASSERT_TRUE(BASS_MusicPlayEx(h, 0, 0, AUDIO_TRUE));
  EXPECT_EQ(BASS_ChannelGetPosition(h), 0u);
  const Samples restarted = MixSeconds(0.3);
  EXPECT_EQ(restarted, first);  // sample for sample what the first play gave
  // And what a fresh load of the file gives, though the file is not read again.
  ASSERT_TRUE(BASS_Stop());
  ASSERT_TRUE(BASS_Start());
  const HMUSIC fresh = Load(path);
  ASSERT_TRUE(BASS_MusicPlayEx(fresh, 0, 0, AUDIO_FALSE));
  EXPECT_EQ(MixSeconds(0.3), restarted);
}

TEST_P(ModuleTest, PlayWhilePlayingAtTheCurrentPlaceDoesNotJump) {
  const std::string path = Module(GetParam(), "reissue", 4, 16, kFast);
  const HMUSIC a = Load(path);
  ASSERT_TRUE(BASS_MusicPlayEx(a, 0, 0, AUDIO_FALSE));
  MixSeconds(0.25);
  const Samples plain = MixSeconds(0.25);
  ASSERT_TRUE(BASS_MusicFree(a));

  const HMUSIC b = Load(path);
  ASSERT_TRUE(BASS_MusicPlayEx(b, 0, 0, AUDIO_FALSE));
  MixSeconds(0.25);
  ASSERT_TRUE(BASS_MusicPlayEx(b, BASS_ChannelGetPosition(b), PLAY_FLAG_LOOP, AUDIO_FALSE));
  EXPECT_EQ(MixSeconds(0.25), plain);
  // The loop flag it took applies: past the song's end (64 rows) it still plays.
  MixSeconds(64 * kRow);
  EXPECT_EQ(BASS_ChannelIsActive(b), CHANNEL_PLAYING);
}

INSTANTIATE_TEST_SUITE_P(Formats, ModuleTest, ::testing::ValuesIn(fixtures::AllFormats()),
                         [](const auto& p) { return fixtures::Extension(p.param).substr(1); });

TEST_F(AudioTest, ModuleVolumeScalesAndPanningMovesTheOutput) {
  const std::string path = Module(Format::Xm, "volume", 4, 16, kFast);
  struct Case {
    int volume, pan;
    double left, right;  // expected peak relative to volume 100, centre
  };
  const Case cases[] = {
      {100, 0, 1.0, 1.0}, {50, 0, 0.5, 0.5}, {0, 0, 0, 0}, {100, -100, 1.0, 0}, {100, 50, 0.5, 1.0}};
  int refLeft = 0, refRight = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "volume " << c.volume << " pan " << c.pan);
    const HMUSIC h = Load(path);
    ASSERT_TRUE(BASS_ChannelSetAttributes(h, -1, c.volume, c.pan));
    DWORD volume = 0;
    int pan = 0;
    ASSERT_TRUE(BASS_ChannelGetAttributes(h, nullptr, &volume, &pan));
    EXPECT_EQ(volume, DWORD(c.volume));
    EXPECT_EQ(pan, c.pan);
    ASSERT_TRUE(BASS_MusicPlayEx(h, 0, 0, AUDIO_FALSE));
    const Samples s = MixSeconds(0.2);
    if (c.volume == 100 && c.pan == 0) {
      refLeft = Peak(s, 0);
      refRight = Peak(s, 1);
      ASSERT_GT(refLeft, 3000);
    }
    EXPECT_NEAR(Peak(s, 0), c.left * refLeft, 2);
    EXPECT_NEAR(Peak(s, 1), c.right * refRight, 2);
    BASS_MusicFree(h);
  }
}

TEST_F(AudioTest, SetAttributesLeavesWhatItIsToldToLeave) {
  const HMUSIC h = Load(Module(Format::Mod, "attrs", 1, 8, kFast));
  ASSERT_TRUE(BASS_ChannelSetAttributes(h, -1, 40, 30));
  ASSERT_TRUE(BASS_ChannelSetAttributes(h, -1, -1, -101));  // changes nothing
  DWORD freq = 0, volume = 0;
  int pan = 0;
  ASSERT_TRUE(BASS_ChannelGetAttributes(h, &freq, &volume, &pan));
  EXPECT_EQ(freq, DWORD(kRate));
  EXPECT_EQ(volume, 40u);
  EXPECT_EQ(pan, 30);
  // Out of range values and a new frequency are refused; nothing changes.
  struct Bad {
    int freq, volume, pan;
    int error;
  };
  for (const Bad& b : {Bad{-1, 101, 0, AUDIO_ERR_BAD_ARG}, Bad{-1, -2, 0, AUDIO_ERR_BAD_ARG},
                       Bad{-1, 50, 101, AUDIO_ERR_BAD_ARG}, Bad{-1, 50, -102, AUDIO_ERR_BAD_ARG},
                       Bad{44100, 50, 0, AUDIO_ERR_NOT_SUPPORTED}}) {
    EXPECT_FALSE(BASS_ChannelSetAttributes(h, b.freq, b.volume, b.pan));
    EXPECT_EQ(BASS_ErrorGetCode(), b.error);
  }
  ASSERT_TRUE(BASS_ChannelGetAttributes(h, &freq, &volume, &pan));
  EXPECT_EQ(volume, 40u);
  EXPECT_EQ(pan, 30);
  EXPECT_TRUE(BASS_ChannelSetAttributes(h, kRate, -1, -101));  // its own frequency is fine
}

TEST_F(AudioTest, ModuleLevelFollowsTheToneAndTheVolume) {
  const HMUSIC h = Load(Module(Format::S3m, "level", 2, 16, kFast));
  ASSERT_TRUE(BASS_MusicPlayEx(h, 0, 0, AUDIO_FALSE));
  const Samples s = Mix(1024);
  const DWORD level = BASS_ChannelGetLevel(h);
  EXPECT_NEAR(LOWORD(level), Peak(s, 0) * 128 / 32767, 1);
  EXPECT_NEAR(HIWORD(level), Peak(s, 1) * 128 / 32767, 1);
  EXPECT_GT(LOWORD(level), 10);
  ASSERT_TRUE(BASS_ChannelSetAttributes(h, -1, 0, -101));
  Mix(1024);
  EXPECT_EQ(BASS_ChannelGetLevel(h), 0u);  // silent, but playing: 0, not -1
}

TEST_F(AudioTest, ModulesMixTogether) {
  const HMUSIC a = Load(Module(Format::It, "a", 2, 16, kFast));
  const HMUSIC b = Load(Module(Format::Xm, "b", 2, 16, kFast));
  ASSERT_TRUE(BASS_MusicPlayEx(a, 0, 0, AUDIO_FALSE));
  const int alone = Peak(MixSeconds(0.2));
  ASSERT_TRUE(BASS_MusicPlayEx(a, 0, 0, AUDIO_TRUE));
  ASSERT_TRUE(BASS_MusicPlayEx(b, 0, 0, AUDIO_TRUE));
  EXPECT_GT(Peak(MixSeconds(0.2)), alone * 3 / 2);  // the same tone twice, in phase
}

// The module the library's set-up is done with must be one libopenmpt takes: refused,
// it would have every format loader page itself in (and the set-up would still be done).
TEST_F(AudioTest, PreparationModuleIsAModule) {
  const std::vector<std::byte> xm = ModuleChannel::preparationModule();
  const std::string path = dir.Path() + "/prep.xm";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(xm.data()), std::streamsize(xm.size()));
  const HMUSIC h = Load(path);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(BASS_MusicGetLength(h, AUDIO_FALSE), 1u);
  EXPECT_STREQ(BASS_MusicGetName(h), "");
}

}  // namespace
}  // namespace tavro::audio::test
