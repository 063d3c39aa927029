// How modules sound (stereo separation, interpolation, the Amiga's resampler) against
// libopenmpt's own render and openmpt123's with the same settings; subsongs; and what the
// layer tells of a module's and a stream's own words.
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <libopenmpt/libopenmpt.hpp>
#include <vector>

#include "audio/extensions.h"
#include "tests/audio/audio_fixture.h"

namespace tavro::audio::test {
namespace {

using fixtures::Format;

const fixtures::ModuleOptions kFast{3, 125, 64};

// What libopenmpt renders of `path`'s subsong `subsong` at 48000 Hz with the layer's load
// settings and these sound settings, as the layer's mixer turns it into 16-bit samples:
// at most `frames` frames, fewer where the song ends.
Samples LibraryRender(const std::string& path, int frames, int separation, int taps, bool amiga,
                      int subsong = 0) {
  std::ifstream file(path, std::ios::binary);
  openmpt::module m(file, std::clog, {{"seek.sync_samples", "1"}, {"play.at_end", "stop"}});
  m.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, -1);
  m.select_subsong(subsong);
  m.set_render_param(openmpt::module::RENDER_STEREOSEPARATION_PERCENT, separation);
  m.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, taps);
  m.ctl_set_boolean("render.resampler.emulate_amiga", amiga);
  std::vector<float> f(std::size_t(frames) * 2);
  f.resize(m.read_interleaved_stereo(kRate, std::size_t(frames), f.data()) * 2);
  Samples out(f.size());
  for (std::size_t i = 0; i < f.size(); ++i)
    out[i] = std::int16_t(std::lrint(std::clamp(f[i] * 32767.0f, -32767.0f, 32767.0f)));
  return out;
}

// What `openmpt123 --render` makes of `path`'s subsong `subsong` with these settings and
// the layer's own (no seek syncing needed: nothing seeks; the song stops at its end), at
// 48000 Hz in floats, turned into 16-bit samples as the layer's mixer turns its own; empty
// when openmpt123 fails.
Samples ReferenceRender(const std::string& path, int separation, int taps, bool amiga, int subsong = 0) {
  const std::string raw = path + ".raw";
  std::remove(raw.c_str());
  std::vector<std::string> args{"openmpt123",
                                "--quiet",
                                "--render",
                                "--force",
                                "--float",
                                "--output-type",
                                "raw",
                                "--samplerate",
                                std::to_string(kRate),
                                "--stereo",
                                std::to_string(separation),
                                "--filter",
                                std::to_string(taps),
                                "--subsong",
                                std::to_string(subsong),
                                "--ctl",
                                "play.at_end=stop",
                                "--ctl",
                                std::string("render.resampler.emulate_amiga=") + (amiga ? "1" : "0"),
                                path};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {};
  std::ifstream file(raw, std::ios::binary);
  std::vector<float> f;
  for (float v; file.read(reinterpret_cast<char*>(&v), sizeof v);) f.push_back(v);
  Samples out(f.size());
  for (std::size_t i = 0; i < f.size(); ++i)
    out[i] = std::int16_t(std::lrint(std::clamp(f[i] * 32767.0f, -32767.0f, 32767.0f)));
  return out;
}

int LargestDifference(const Samples& a, const Samples& b) {
  int most = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) most = std::max(most, std::abs(a[i] - b[i]));
  return most;
}

TEST_F(AudioTest, ModulesSoundAsLibopenmptWithTheSameSettings) {
  const struct {
    int line;
    Format format;
    DWORD separation, taps;
    bool amiga;
  } cases[] = {
      {__LINE__, Format::Mod, 100, 8, false},  // the defaults
      {__LINE__, Format::Mod, 0, 8, false},    // mono
      {__LINE__, Format::Mod, 50, 2, false},   // MOD's channels are panned hard
      {__LINE__, Format::Mod, 200, 1, false},  //
      {__LINE__, Format::Mod, 100, 4, true},   // the Amiga's resampler
      {__LINE__, Format::It, 100, 2, false},   // the fixture's IT and XM play in the middle
      {__LINE__, Format::Xm, 100, 1, false},   //
      {__LINE__, Format::S3m, 75, 4, false},   //
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(AudioSetModuleSound(c.separation, c.taps, c.amiga ? AUDIO_TRUE : AUDIO_FALSE));
    const std::string path = Module(c.format, "sound", 2, 8, kFast);
    const HMUSIC h = Load(path);
    ASSERT_TRUE(BASS_MusicPlayEx(h, 0, 0, AUDIO_FALSE));
    const Samples ours = MixSeconds(0.5);
    const Samples theirs = LibraryRender(path, int(ours.size() / 2), int(c.separation), int(c.taps), c.amiga);
    EXPECT_GT(Peak(theirs), 3000);
    EXPECT_LE(LargestDifference(ours, theirs), 2);
    // And as openmpt123 renders it (the scripts' test packages install it).
    const Samples reference = ReferenceRender(path, int(c.separation), int(c.taps), c.amiga);
    ASSERT_GE(reference.size(), ours.size()) << "openmpt123 --render failed or is not installed";
    EXPECT_LE(LargestDifference(ours, reference), 2);
    // Each setting but the defaults sounds different: the comparison shows it was applied.
    if (c.separation != 100 || c.taps != 8 || c.amiga) {
      EXPECT_GT(LargestDifference(theirs, LibraryRender(path, int(ours.size() / 2), 100, 8, false)), 2);
    }
    ASSERT_TRUE(BASS_MusicFree(h));
  }
}

// A module's next subsong, loaded again and queued behind the one that plays, follows it
// at the next frame from the start of its own song, as libopenmpt plays the two.
TEST_F(AudioTest, AQueuedSubsongFollowsFromItsOwnStart) {
  fixtures::ModuleOptions two = kFast;
  two.songEndAt = 2;
  ASSERT_TRUE(AudioSetModuleSound(100, 8, AUDIO_FALSE));
  const std::string path = Module(Format::It, "two songs", 5, 8, two);
  const HMUSIC first = Load(path);
  const HMUSIC second = Load(path);
  ASSERT_TRUE(AudioMusicSelectSubsong(second, 1));
  ASSERT_TRUE(BASS_MusicPlayEx(first, 0, 0, AUDIO_FALSE));
  ASSERT_TRUE(AudioChannelQueueNext(first, second, 0));
  const Samples ours = MixSeconds(1.5);
  Samples theirs = LibraryRender(path, kRate * 2, 100, 8, false, 0);
  EXPECT_NEAR(double(theirs.size()) / 2, 0.96 * kRate, kRate * 0.01) << "the first song's length";
  const Samples next = LibraryRender(path, int(ours.size() - theirs.size()) / 2, 100, 8, false, 1);
  theirs.insert(theirs.end(), next.begin(), next.end());
  ASSERT_EQ(theirs.size(), ours.size());
  EXPECT_GT(Peak(next), 3000);
  EXPECT_LE(LargestDifference(ours, theirs), 2);
  // openmpt123's render of each subsong, one after the other.
  Samples reference = ReferenceRender(path, 100, 8, false, 0);
  EXPECT_EQ(reference.size(), ours.size() - next.size());
  const Samples secondSong = ReferenceRender(path, 100, 8, false, 1);
  reference.insert(reference.end(), secondSong.begin(), secondSong.end());
  ASSERT_GE(reference.size(), ours.size()) << "openmpt123 --render failed or is not installed";
  EXPECT_LE(LargestDifference(ours, reference), 2);
  EXPECT_GE(LOWORD(BASS_ChannelGetPosition(second)), 3) << "in the second song's orders";
}

// A module's time is the song's own: it follows the mix, a move to a time lands on the row
// there, and a second subsong counts from its own start.
TEST_F(AudioTest, AModulesTimeIsItsSongs) {
  fixtures::ModuleOptions two = kFast;
  two.songEndAt = 2;
  const HMUSIC h = Load(Module(Format::It, "two songs", 5, 8, two));
  double seconds = -1;
  ASSERT_TRUE(AudioMusicGetSeconds(h, &seconds));
  EXPECT_EQ(seconds, 0.0);
  ASSERT_TRUE(BASS_MusicPlayEx(h, 0, 0, AUDIO_FALSE));
  MixSeconds(0.3);
  ASSERT_TRUE(AudioMusicGetSeconds(h, &seconds));
  EXPECT_NEAR(seconds, 0.3, 0.025);  // to the block of 1024 frames

  // Within the second order (of eight rows of 60 ms), on a row, and telling that row's time.
  ASSERT_TRUE(AudioMusicSetSeconds(h, 0.5));
  DWORD place = BASS_ChannelGetPosition(h);
  EXPECT_EQ(LOWORD(place), 1);
  ASSERT_TRUE(AudioMusicGetSeconds(h, &seconds));
  EXPECT_NEAR(seconds, 0.48 + HIWORD(place) * 0.06, 0.001);
  EXPECT_NEAR(seconds, 0.5, 0.06);

  ASSERT_TRUE(AudioMusicSelectSubsong(h, 1));
  ASSERT_TRUE(AudioMusicGetSeconds(h, &seconds));
  EXPECT_EQ(seconds, 0.0);
  ASSERT_TRUE(AudioMusicSetSeconds(h, 0.5));
  place = BASS_ChannelGetPosition(h);
  EXPECT_EQ(LOWORD(place), 4) << "in the second song's orders";
  ASSERT_TRUE(AudioMusicGetSeconds(h, &seconds));
  EXPECT_NEAR(seconds, 0.48 + HIWORD(place) * 0.06, 0.001);

  const struct {
    double seconds;
    int error;
  } refused[] = {{-0.01, AUDIO_ERR_POSITION}, {1.5, AUDIO_ERR_POSITION}, {std::nan(""), AUDIO_ERR_POSITION}};
  for (const auto& c : refused) {
    EXPECT_FALSE(AudioMusicSetSeconds(h, c.seconds)) << c.seconds;
    EXPECT_EQ(BASS_ErrorGetCode(), c.error);
  }
  EXPECT_FALSE(AudioMusicGetSeconds(h, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_BAD_ARG);
  const HSTREAM stream = Open(fixtures::WriteTone(dir.File("t.wav"), 48000, 2, 0.2, 0.5, kWav16));
  EXPECT_FALSE(AudioMusicGetSeconds(stream, &seconds));
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_BAD_HANDLE);
  EXPECT_FALSE(AudioMusicSetSeconds(stream, 0.1));
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_BAD_HANDLE);
}

// A change is heard on what plays, from the next mix: the module's first channel is
// panned to one side, and no separation puts it in the middle.
TEST_F(AudioTest, ModuleSoundChangesWhatPlays) {
  const HMUSIC h = Load(Module(Format::Mod, "pan", 8, 16, kFast));
  ASSERT_TRUE(BASS_MusicPlayEx(h, 0, 0, AUDIO_FALSE));
  const Samples apart = MixSeconds(0.2);
  EXPECT_GT(std::abs(Peak(apart, 0) - Peak(apart, 1)), 1000);
  ASSERT_TRUE(AudioSetModuleSound(0, 8, AUDIO_FALSE));
  MixSeconds(0.05);
  const Samples together = MixSeconds(0.2);
  EXPECT_LE(std::abs(Peak(together, 0) - Peak(together, 1)), 2);

  for (const auto& [separation, taps] : {std::pair<DWORD, DWORD>{201, 8}, {100, 3}, {100, 0}, {100, 16}}) {
    EXPECT_FALSE(AudioSetModuleSound(separation, taps, AUDIO_FALSE)) << separation << " " << taps;
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_BAD_ARG);
  }
  ASSERT_TRUE(AudioSetModuleSound(100, 8, AUDIO_FALSE));
}

// An IT whose third order is "---": orders 0-1 are one song, 3-4 another.
TEST_F(AudioTest, SubsongsAreChosenAndEndWhereTheirSongDoes) {
  fixtures::ModuleOptions two = kFast;
  two.songEndAt = 2;
  const HMUSIC h = Load(Module(Format::It, "two songs", 5, 8, two));
  EXPECT_EQ(AudioMusicGetSubsongCount(h), 2u);
  EXPECT_EQ(AudioMusicGetSubsong(h), 0u);
  const double song = 2 * 8 * 0.06 * kRate * 4;  // two orders of 8 rows of 60 ms, in bytes
  EXPECT_NEAR(double(BASS_MusicGetLength(h, AUDIO_TRUE)), song, kRate * 4 * 0.01);

  ASSERT_TRUE(AudioMusicSelectSubsong(h, 1));
  EXPECT_EQ(AudioMusicGetSubsong(h), 1u);
  EXPECT_EQ(LOWORD(BASS_ChannelGetPosition(h)), 3);
  EXPECT_NEAR(double(BASS_MusicGetLength(h, AUDIO_TRUE)), song, kRate * 4 * 0.01);
  ASSERT_TRUE(BASS_MusicPlayEx(h, BASS_ChannelGetPosition(h), 0, AUDIO_FALSE));
  MixSeconds(0.5);
  EXPECT_GE(LOWORD(BASS_ChannelGetPosition(h)), 3);
  MixSeconds(1.0);
  EXPECT_EQ(BASS_ChannelIsActive(h), CHANNEL_STOPPED) << "the second song ends at the module's end";

  EXPECT_FALSE(AudioMusicSelectSubsong(h, 2));
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_BAD_ARG);
  const HMUSIC one = Load(Module(Format::Xm, "one song", 2, 8, kFast));
  EXPECT_EQ(AudioMusicGetSubsongCount(one), 1u);
  const HSTREAM stream = Open(fixtures::WriteTone(dir.File("t.wav"), 48000, 2, 0.2, 0.5, kWav16));
  EXPECT_EQ(AudioMusicGetSubsongCount(stream), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_BAD_HANDLE);
}

TEST_F(AudioTest, AModuleTellsItsOwnWords) {
  fixtures::ModuleOptions words = kFast;
  words.message = "Hola\rMundo";
  words.songEndAt = 2;
  const HMUSIC h = Load(Module(Format::It, "Palabras", 5, 8, words));
  const struct {
    const char* key;
    const char* text;
  } cases[] = {
      {"title", "Palabras"},   {"type", "it"},    {"message", "Hola\nMundo\n"},
      {"orders", "5"},         {"patterns", "1"}, {"subsongs", "2"},
      {"samples", "square\n"}, {"artist", ""},    {"instruments", ""},
  };
  for (const auto& c : cases) {
    const char* text = AudioChannelGetInfo(h, c.key);
    ASSERT_NE(text, nullptr) << c.key;
    EXPECT_STREQ(text, c.text) << c.key;
  }
  EXPECT_NE(std::string(AudioChannelGetInfo(h, "tracker")), "");
  EXPECT_EQ(std::string(AudioChannelGetInfo(h, "format")).rfind("Impulse Tracker", 0), 0u);
  EXPECT_GT(std::stod(AudioChannelGetInfo(h, "seconds")), 0.9);
  EXPECT_EQ(AudioChannelGetInfo(h, "bits"), nullptr);
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_BAD_ARG);
  EXPECT_EQ(AudioChannelGetInfo(h, nullptr), nullptr);
}

TEST_F(AudioTest, AStreamTellsItsFormatAndTags) {
  const std::string path = dir.File("tagged.wav");
  {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_set_string(f, SF_STR_TITLE, "Canción");
    sf_set_string(f, SF_STR_ARTIST, "Alguien");
    std::vector<int> silence(44100 * 2);
    sf_writef_int(f, silence.data(), 44100);
    sf_close(f);
  }
  const HSTREAM h = Open(path);
  const struct {
    const char* key;
    const char* text;
  } cases[] = {
      {"rate", "44100"},    {"channels", "2"},     {"bits", "24"},
      {"title", "Canción"}, {"artist", "Alguien"}, {"album", ""},
  };
  for (const auto& c : cases) {
    const char* text = AudioChannelGetInfo(h, c.key);
    ASSERT_NE(text, nullptr) << c.key;
    EXPECT_STREQ(text, c.text) << c.key;
  }
  EXPECT_NE(std::string(AudioChannelGetInfo(h, "format")).find("WAV"), std::string::npos);
  EXPECT_NE(std::string(AudioChannelGetInfo(h, "encoding")).find("24"), std::string::npos);
  EXPECT_NEAR(std::stod(AudioChannelGetInfo(h, "seconds")), 1.0, 1e-6);
  EXPECT_EQ(AudioChannelGetInfo(h, "orders"), nullptr);
  EXPECT_EQ(AudioChannelGetInfo(12345, "title"), nullptr);
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_BAD_HANDLE);
}

}  // namespace
}  // namespace tavro::audio::test
