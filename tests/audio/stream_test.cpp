// Stream channels through the real engine: the encodings libsndfile opens, lengths and
// positions in 16-bit bytes, resampling to 48000 Hz at the right pitch, looping and
// ending, flush, pause, seeks, and the level of a loud and a silent passage.
#include <sndfile.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "audio/extensions.h"
#include "tests/audio/audio_fixture.h"

namespace tavro::audio::test {
namespace {

struct Encoding {
  const char* name;
  int sfFormat;
  int rate;
  int channels;
  bool lossless;
};

const Encoding kEncodings[] = {
    {"wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, true},
    {"wav8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 1, true},
    {"wav24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2, true},
    {"wav32", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 96000, 1, true},
    {"wavfloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 32000, 2, true},
    {"wavulaw", SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 1, false},
    {"wavalaw", SF_FORMAT_WAV | SF_FORMAT_ALAW, 8000, 1, false},
    {"wavima", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 22050, 1, false},
    {"wavms", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 22050, 2, false},
    {"wav6ch", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 6, true},
    {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, false},
    {"mp3mono", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 22050, 1, false},
    {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, true},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, false},
};

class StreamEncodingTest : public AudioTest, public ::testing::WithParamInterface<Encoding> {};

// Every encoding opens, reports its own rate and its length in 16-bit bytes, and plays a
// 440 Hz tone at 440 Hz after resampling to 48000 Hz.
TEST_P(StreamEncodingTest, OpensMeasuresAndPlaysAtPitch) {
  const Encoding& e = GetParam();
  const std::string ext = (e.sfFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG   ? ".mp3"
                          : (e.sfFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC ? ".flac"
                          : (e.sfFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG  ? ".ogg"
                                                                                : ".wav";
  const std::string path =
      fixtures::WriteTone(dir.File(std::string(e.name) + ext), e.rate, e.channels, 1.0, 0.5, e.sfFormat);
  const HSTREAM h = Open(path);
  ASSERT_NE(h, 0u);
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  sf_close(f);
  EXPECT_EQ(BASS_StreamGetLength(h), DWORD(info.frames * info.channels * 2));
  if (e.lossless) {
    EXPECT_EQ(info.frames, e.rate);
  }
  DWORD freq = 0, volume = 0;
  ASSERT_TRUE(BASS_ChannelGetAttributes(h, &freq, &volume, nullptr));
  EXPECT_EQ(freq, DWORD(e.rate));
  EXPECT_EQ(volume, 100u);
  DWORD rate = 0, channels = 0;
  ASSERT_TRUE(AudioStreamGetFormat(h, &rate, &channels));
  EXPECT_EQ(rate, DWORD(info.samplerate));
  EXPECT_EQ(channels, DWORD(info.channels));

  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  MixSeconds(0.1);  // past any encoder delay
  const Samples s = MixSeconds(0.5);
  EXPECT_NEAR(Peak(s, 0), 0.5 * 32767, 0.5 * 32767 * (e.lossless ? 0.02 : 0.1));
  EXPECT_NEAR(Crossings(s, 0), 220, 2);
  EXPECT_NEAR(Crossings(s, 1), 220, 2);
  // Position in 16-bit bytes at the stream's own rate: 0.6 s played.
  EXPECT_NEAR(double(BASS_ChannelGetPosition(h)), 0.6 * e.rate * e.channels * 2,
              0.02 * e.rate * e.channels * 2);
}

INSTANTIATE_TEST_SUITE_P(Encodings, StreamEncodingTest, ::testing::ValuesIn(kEncodings),
                         [](const auto& p) { return std::string(p.param.name); });

// A float wav of a sine at `hz` and amplitude 0.5 on both sides: no quantization of its
// own, so that what the mix adds beside the sine is the resampler's and the 16-bit output's.
std::string WriteSine(const std::string& path, int rate, double hz, double seconds) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (f == nullptr) return {};
  std::vector<float> frames(std::size_t(seconds * rate) * 2);
  for (std::size_t i = 0; i < frames.size() / 2; ++i)
    frames[2 * i] = frames[2 * i + 1] = float(0.5 * std::sin(2 * M_PI * hz * double(i) / rate));
  sf_writef_float(f, frames.data(), sf_count_t(frames.size() / 2));
  sf_close(f);
  return path;
}

// The least-squares fit of a sine of `hz` to the left side of `s`: its amplitude, and the
// RMS of what is left beside it relative to the sine's RMS, in dB.
struct SineFit {
  double amplitude = 0;
  double residualDb = 0;
};
SineFit FitSine(const Samples& s, double hz) {
  const std::size_t n = s.size() / 2;
  double cc = 0, ss = 0, cs = 0, xc = 0, xs = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double w = 2 * M_PI * hz * double(i) / kRate, c = std::cos(w), si = std::sin(w), x = s[2 * i];
    cc += c * c, ss += si * si, cs += c * si, xc += x * c, xs += x * si;
  }
  const double det = cc * ss - cs * cs, a = (xc * ss - xs * cs) / det, b = (xs * cc - xc * cs) / det;
  double residual = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double w = 2 * M_PI * hz * double(i) / kRate;
    const double e = s[2 * i] - a * std::cos(w) - b * std::sin(w);
    residual += e * e;
  }
  const double amplitude = std::hypot(a, b);
  return {amplitude, 10 * std::log10(residual / double(n) / (amplitude * amplitude / 2))};
}

// Resampled from 44100 to 48000 Hz, a sine keeps its frequency and amplitude, up to the
// top of the band the resampler keeps (about 20 kHz), and what comes beside it (images,
// aliases, the resampler's own noise) stays near the floor of the 16-bit output (about
// -92 dB for a sine of half the full scale).
TEST_F(AudioTest, ResampledSineKeepsItsFrequencyAndAmplitude) {
  for (const double hz : {1000.0, 9000.0, 19000.0}) {
    SCOPED_TRACE(hz);
    const HSTREAM h = Open(WriteSine(dir.File("sine.wav"), 44100, hz, 1.0));
    ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
    MixSeconds(0.1);  // past the resampler's start
    const SineFit fit = FitSine(MixSeconds(0.5), hz);
    EXPECT_NEAR(20 * std::log10(fit.amplitude / (0.5 * 32767)), 0.0, 0.05) << "dB off the source's amplitude";
    EXPECT_LT(fit.residualDb, -85.0);
    ASSERT_TRUE(BASS_StreamFree(h));
  }
}

bool ProcessMaps(const char* name) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find(name) != std::string::npos) return true;
  }
  return false;
}

// libsoxr is loaded by the first stream that needs resampling and not before: a player
// that plays modules, or streams at the output's rate, never maps it. In a process of its
// own (the death test's fresh start), where nothing has loaded it yet.
TEST_F(AudioTest, ResamplerLibraryComesWithTheFirstStreamThatNeedsIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const HMUSIC music = Load(Module(fixtures::Format::Xm, "m", 1, 4));
        BASS_MusicPlayEx(music, 0, 0, AUDIO_FALSE);
        MixSeconds(0.05);
        const auto end = [this](int status) {
          BASS_Free();
          std::filesystem::remove_all(dir.Path());
          std::exit(status);
        };
        if (ProcessMaps("libsoxr")) end(1);
        const HSTREAM same = Open(WriteSine(dir.File("same.wav"), 48000, 1000, 0.2));
        BASS_StreamPlay(same, AUDIO_FALSE, 0);
        MixSeconds(0.05);
        if (ProcessMaps("libsoxr")) end(2);
        const HSTREAM other = Open(WriteSine(dir.File("other.wav"), 44100, 1000, 0.2));
        BASS_StreamPlay(other, AUDIO_FALSE, 0);
        MixSeconds(0.05);
        // The test's folder goes with this process, which ends before the fixture would.
        end(ProcessMaps("libsoxr") ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(AudioTest, MonoPlaysOnBothSides) {
  const HSTREAM h =
      Open(fixtures::WriteTone(dir.File("mono.wav"), 48000, 1, 0.5, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  const Samples s = MixSeconds(0.2);
  for (std::size_t i = 0; i < s.size(); i += 2) ASSERT_EQ(s[i], s[i + 1]) << "frame " << i / 2;
  EXPECT_GT(Peak(s), 15000);
}

TEST_F(AudioTest, StreamEndsWithoutLoopAndStartsAgainWithLoop) {
  const std::string path =
      fixtures::WriteTone(dir.File("short.wav"), 44100, 2, 0.3, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const HSTREAM once = Open(path);
  ASSERT_TRUE(BASS_StreamPlay(once, AUDIO_FALSE, 0));
  MixSeconds(0.25);
  EXPECT_EQ(BASS_ChannelIsActive(once), CHANNEL_PLAYING);
  MixSeconds(0.1);
  EXPECT_EQ(BASS_ChannelIsActive(once), CHANNEL_STOPPED);
  EXPECT_EQ(BASS_ChannelGetLevel(once), DWORD(-1));
  EXPECT_EQ(Peak(MixSeconds(0.1)), 0);
  // Play without flush after the end starts from the beginning: there is nothing else.
  ASSERT_TRUE(BASS_StreamPlay(once, AUDIO_FALSE, 0));
  EXPECT_EQ(BASS_ChannelGetPosition(once), 0u);
  EXPECT_GT(Peak(MixSeconds(0.1)), 15000);
  BASS_StreamFree(once);

  const HSTREAM looped = Open(path);
  ASSERT_TRUE(BASS_StreamPlay(looped, AUDIO_FALSE, PLAY_FLAG_LOOP));
  MixSeconds(0.5);  // once through and 0.2 s into the second pass
  EXPECT_EQ(BASS_ChannelIsActive(looped), CHANNEL_PLAYING);
  EXPECT_NEAR(double(BASS_ChannelGetPosition(looped)), 0.2 * 44100 * 4, 0.02 * 44100 * 4);
  const Samples s = MixSeconds(0.5);
  EXPECT_GT(Peak(s), 15000);
  EXPECT_NEAR(Crossings(s), 220, 3);  // the wrap leaves no gap
  BASS_StreamFree(looped);

  // Play re-issued while playing takes the new loop flag without going back.
  const HSTREAM later = Open(path);
  ASSERT_TRUE(BASS_StreamPlay(later, AUDIO_FALSE, 0));
  MixSeconds(0.02);
  const DWORD before = BASS_ChannelGetPosition(later);
  ASSERT_TRUE(BASS_StreamPlay(later, AUDIO_FALSE, PLAY_FLAG_LOOP));
  EXPECT_EQ(BASS_ChannelGetPosition(later), before);
  MixSeconds(0.5);
  EXPECT_EQ(BASS_ChannelIsActive(later), CHANNEL_PLAYING);
}

TEST_F(AudioTest, StreamPauseHoldsAndFlushStartsOver) {
  const HSTREAM h =
      Open(fixtures::WriteTone(dir.File("tone.wav"), 44100, 1, 2.0, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_TRUE, 0));
  MixSeconds(0.5);
  ASSERT_TRUE(BASS_Pause());
  const DWORD held = BASS_ChannelGetPosition(h);
  EXPECT_NEAR(double(held), 0.5 * 44100 * 2, 0.01 * 44100 * 2);
  EXPECT_EQ(BASS_ChannelIsActive(h), CHANNEL_PAUSED);
  EXPECT_EQ(Peak(MixSeconds(0.3)), 0);
  EXPECT_EQ(BASS_ChannelGetPosition(h), held);
  ASSERT_TRUE(BASS_Start());
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  MixSeconds(0.2);
  EXPECT_NEAR(double(BASS_ChannelGetPosition(h)), held + 0.2 * 44100 * 2, 0.01 * 44100 * 2);

  ASSERT_TRUE(BASS_Stop());
  EXPECT_EQ(BASS_ChannelIsActive(h), CHANNEL_STOPPED);
  ASSERT_TRUE(BASS_Start());
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_TRUE, 0));
  EXPECT_EQ(BASS_ChannelGetPosition(h), 0u);
  MixSeconds(0.1);
  EXPECT_NEAR(double(BASS_ChannelGetPosition(h)), 0.1 * 44100 * 2, 0.01 * 44100 * 2);
}

TEST_F(AudioTest, StreamSetPositionLandsThere) {
  // Left: tone for 1 s then silence; seeking into the silence silences the mix at once.
  const HSTREAM h = Open(fixtures::WriteLoudThenSilent(dir.File("ls.wav"), 44100, 2, 1.0, 1.0));
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  EXPECT_GT(Peak(MixSeconds(0.1)), 20000);
  const DWORD target = 66150 * 4;  // 1.5 s into 44100 Hz stereo
  ASSERT_TRUE(BASS_ChannelSetPosition(h, target));
  EXPECT_EQ(BASS_ChannelGetPosition(h), target);
  EXPECT_EQ(Peak(MixSeconds(0.1)), 0);
  EXPECT_NEAR(double(BASS_ChannelGetPosition(h)), target + 0.1 * 44100 * 4, 0.01 * 44100 * 4);
  ASSERT_TRUE(BASS_ChannelSetPosition(h, 0));
  EXPECT_GT(Peak(MixSeconds(0.1)), 20000);
  // Past the end is refused.
  EXPECT_FALSE(BASS_ChannelSetPosition(h, BASS_StreamGetLength(h) + 4));
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_POSITION);
}

TEST_F(AudioTest, LevelFollowsALoudAndASilentPassage) {
  const HSTREAM h = Open(fixtures::WriteLoudThenSilent(dir.File("ls.wav"), 48000, 2, 0.5, 0.5));
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  MixSeconds(0.2);
  const DWORD loud = BASS_ChannelGetLevel(h);
  EXPECT_NEAR(LOWORD(loud), 0.9 * 128, 2);
  EXPECT_NEAR(HIWORD(loud), 0.9 * 128, 2);
  MixSeconds(0.35);  // 50 ms into the silence
  EXPECT_EQ(BASS_ChannelGetLevel(h), 0u);
  ASSERT_TRUE(BASS_ChannelSetAttributes(h, -1, 50, -101));
  ASSERT_TRUE(BASS_ChannelSetPosition(h, 0));
  MixSeconds(0.2);
  EXPECT_NEAR(LOWORD(BASS_ChannelGetLevel(h)), 0.45 * 128, 2);  // the level is of what is heard
}

TEST_F(AudioTest, LevelIsThePeakOfTheMixHeardNow) {
  // 1024 loud frames (one mixing block), then silence: a mix of 2048 frames holds both
  // blocks, and the device plays the loud one first.
  const HSTREAM h = Open(fixtures::WriteLoudThenSilent(dir.File("burst.wav"), 48000, 2, 1024 / 48000.0, 1.0));
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  std::vector<std::int16_t> out(2 * kDeviceBuffer);
  ASSERT_TRUE(testing::MixCallback(out.data(), int(kMix)));
  EXPECT_NEAR(LOWORD(BASS_ChannelGetLevel(h)), 0.9 * 128, 2);
  EXPECT_NEAR(HIWORD(BASS_ChannelGetLevel(h)), 0.9 * 128, 2);
  // The next mix is all silence: its level does not carry the earlier peak.
  ASSERT_TRUE(testing::MixCallback(out.data(), int(kMix)));
  EXPECT_EQ(BASS_ChannelGetLevel(h), 0u);
  // No callback is longer than the device buffer.
  EXPECT_FALSE(testing::MixCallback(out.data(), int(kDeviceBuffer) + 1));
}

// `mixes` mixes of the output (2048 frames at 48000 Hz each) after `from`.
std::chrono::steady_clock::time_point AfterMixes(std::chrono::steady_clock::time_point from, double mixes) {
  return from + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(mixes * double(kMix) / 48000.0));
}

// A callback of a whole device buffer holds four mixes, heard one after the other: the
// level is each one's for as long as it plays (2048 frames, about 43 ms), the last one's
// from then on, never the peak of the whole buffer.
TEST_F(AudioTest, LevelFollowsTheMixesOfACallback) {
  const double mixSeconds = double(kMix) / 48000.0;
  struct Case {
    const char* name;
    std::string path;
    std::array<bool, 4> loud;  // whether each mix of the callback is loud
  };
  const Case cases[] = {
      {"loud first mix",
       fixtures::WriteLoudThenSilent(dir.File("early.wav"), 48000, 2, mixSeconds, 1.0),
       {true, false, false, false}},
      {"loud last mix",
       fixtures::WriteSilentThenLoud(dir.File("late.wav"), 48000, 2, 3 * mixSeconds, 1.0),
       {false, false, false, true}},
  };
  using Clock = std::chrono::steady_clock;
  const auto expectLevel = [](DWORD level, bool loud, const std::string& what) {
    if (loud) {
      EXPECT_NEAR(LOWORD(level), 0.9 * 128, 2) << what;
    } else {
      EXPECT_EQ(level, 0u) << what;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HSTREAM h = Open(c.path);
    ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
    std::vector<std::int16_t> out(2 * kDeviceBuffer);
    ASSERT_TRUE(testing::MixCallback(out.data(), int(kDeviceBuffer)));
    const auto mixed = Clock::now();
    for (int mix = 0; mix < 4; ++mix) {
      // Asked a tenth of a mix into it, and judged only when the answer came before its
      // last tenth: a machine too busy for that tells nothing of this mix.
      std::this_thread::sleep_until(AfterMixes(mixed, mix + 0.1));
      const DWORD level = BASS_ChannelGetLevel(h);
      if (Clock::now() >= AfterMixes(mixed, mix + 0.9)) continue;
      expectLevel(level, c.loud[std::size_t(mix)], "mix " + std::to_string(mix));
    }
    std::this_thread::sleep_until(AfterMixes(mixed, 5));
    expectLevel(BASS_ChannelGetLevel(h), c.loud[3], "the last mix, from then on");
    BASS_StreamFree(h);
  }
}

// The position follows what is heard of a callback too: the end of the block heard now
// (1024 frames, about 21 ms), not of the whole buffer; and a seek is seen at once,
// whichever block is heard.
TEST_F(AudioTest, PositionFollowsTheBlocksOfACallback) {
  const HSTREAM h = Open(fixtures::WriteTone(dir.File("long.wav"), 48000, 2, 2.0, 0.5, kWav16));
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  std::vector<std::int16_t> out(2 * kDeviceBuffer);
  using Clock = std::chrono::steady_clock;
  const DWORD mixBytes = DWORD(kMix) * 2 * 2;  // 16-bit stereo
  const DWORD blockBytes = mixBytes / 2;
  ASSERT_TRUE(testing::MixCallback(out.data(), int(kDeviceBuffer)));
  const auto mixed = Clock::now();
  for (int block = 0; block < 8; ++block) {
    std::this_thread::sleep_until(AfterMixes(mixed, (block + 0.1) / 2));
    const DWORD position = BASS_ChannelGetPosition(h);
    if (Clock::now() >= AfterMixes(mixed, (block + 0.9) / 2)) continue;  // too late to tell
    EXPECT_EQ(position, DWORD(block + 1) * blockBytes) << "block " << block;
  }
  std::this_thread::sleep_until(AfterMixes(mixed, 5));
  EXPECT_EQ(BASS_ChannelGetPosition(h), 4 * mixBytes) << "the end of the buffer, from then on";

  ASSERT_TRUE(testing::MixCallback(out.data(), int(kDeviceBuffer)));
  const auto again = Clock::now();
  ASSERT_TRUE(BASS_ChannelSetPosition(h, 3 * mixBytes));
  const DWORD sought = BASS_ChannelGetPosition(h);
  if (Clock::now() < AfterMixes(again, 0.9)) {
    EXPECT_EQ(sought, 3 * mixBytes) << "the seek, while the first mix is heard";
  }
}

TEST_F(AudioTest, StreamVolumeHalvesTheAmplitude) {
  const std::string path =
      fixtures::WriteTone(dir.File("v.wav"), 48000, 2, 1.0, 0.8, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const HSTREAM a = Open(path);
  ASSERT_TRUE(BASS_StreamPlay(a, AUDIO_FALSE, 0));
  const Samples full = MixSeconds(0.2);
  BASS_StreamFree(a);
  const HSTREAM b = Open(path);
  ASSERT_TRUE(BASS_ChannelSetAttributes(b, -1, 50, -101));
  ASSERT_TRUE(BASS_StreamPlay(b, AUDIO_FALSE, 0));
  const Samples half = MixSeconds(0.2);
  ASSERT_EQ(full.size(), half.size());
  for (std::size_t i = 0; i < full.size(); ++i) ASSERT_NEAR(half[i], full[i] / 2.0, 1.0) << "sample " << i;
}

DWORD VolumeOf(DWORD handle) {
  DWORD volume = 0;
  EXPECT_TRUE(BASS_ChannelGetAttributes(handle, nullptr, &volume, nullptr));
  return volume;
}

// A queued track asked to keep the current one's volume takes it at once and follows it
// until it starts; then the two are set apart again. Without the flag it keeps its own.
TEST_F(AudioTest, AQueuedTrackKeepsTheVolumeOfTheOneBefore) {
  const HSTREAM a = Open(fixtures::WriteTone(dir.File("a.wav"), 48000, 2, 0.1, 0.5, kWav16));
  const HSTREAM b = Open(fixtures::WriteTone(dir.File("b.wav"), 48000, 2, 0.5, 0.5, kWav16));
  const HSTREAM c = Open(fixtures::WriteTone(dir.File("c.wav"), 48000, 2, 0.5, 0.5, kWav16));
  ASSERT_TRUE(BASS_ChannelSetAttributes(a, -1, 40, -101));
  ASSERT_TRUE(BASS_StreamPlay(a, AUDIO_FALSE, 0));
  EXPECT_FALSE(AudioChannelQueueNext(a, b, 0x8000)) << "an unknown flag";
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_BAD_ARG);

  ASSERT_TRUE(AudioChannelQueueNext(a, b, QUEUE_FLAG_SAME_VOLUME));
  EXPECT_EQ(VolumeOf(b), 40u);
  ASSERT_TRUE(BASS_ChannelSetAttributes(a, -1, 70, -101));
  EXPECT_EQ(VolumeOf(b), 70u);

  MixSeconds(0.2);  // a ends, b starts
  ASSERT_EQ(BASS_ChannelIsActive(b), CHANNEL_PLAYING);
  ASSERT_TRUE(BASS_ChannelSetAttributes(a, -1, 10, -101));
  EXPECT_EQ(VolumeOf(b), 70u) << "followed only while queued";

  ASSERT_TRUE(AudioChannelQueueNext(b, c, 0));
  ASSERT_TRUE(BASS_ChannelSetAttributes(b, -1, 20, -101));
  EXPECT_EQ(VolumeOf(c), 100u);
}

}  // namespace
}  // namespace tavro::audio::test
