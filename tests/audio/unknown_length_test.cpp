// Streams whose files do not tell their length, or tell a wrong one: an Ogg cut short,
// a FLAC whose header leaves the sample count out, an mp3 whose frame count is damaged.
// They decode, so they play; their length is unknown until the stream has been decoded
// to its end, and then it is what libsndfile decodes.
#include <sndfile.h>

#include <algorithm>
#include <cstdio>

#include "tests/audio/audio_fixture.h"

namespace tavro::audio::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kOgg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
constexpr int kFlac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;

// Writes a 10-second 440 Hz tone at 44100 Hz, stereo, then changes its bytes.
template <typename Edit>
std::string WriteDamaged(const std::string& path, int sfFormat, Edit edit) {
  fixtures::WriteTone(path, 44100, 2, 10.0, 0.5, sfFormat);
  Bytes bytes = fixtures::ReadBytes(path);
  edit(bytes);
  return fixtures::WriteBytes(path, bytes);
}

std::string OggCutByOneByte(const std::string& dir) {
  return WriteDamaged(dir + "/cut.ogg", kOgg, [](Bytes& b) { b.pop_back(); });
}
std::string OggCutInHalf(const std::string& dir) {
  return WriteDamaged(dir + "/half.ogg", kOgg, [](Bytes& b) { b.resize(b.size() / 2); });
}
// STREAMINFO's 36-bit sample count (the low nibble of byte 21 and bytes 22..25) set to 0,
// which the format allows: "unknown".
std::string FlacWithoutSampleCount(const std::string& dir) {
  return WriteDamaged(dir + "/nocount.flac", kFlac, [](Bytes& b) {
    ASSERT_TRUE(b.size() > 26 && std::equal(b.begin(), b.begin() + 4, "fLaC"));
    b[21] &= 0xF0;
    std::fill(b.begin() + 22, b.begin() + 26, 0);
  });
}
// The Xing header's frame count (after "Xing" and its 4 flag bytes) made enormous.
std::string Mp3WithDamagedFrameCount(const std::string& dir) {
  return WriteDamaged(dir + "/xing.mp3", kMp3, [](Bytes& b) {
    const char tag[] = "Xing";
    const auto at = std::search(b.begin(), b.end(), tag, tag + 4);
    ASSERT_NE(at, b.end());
    ASSERT_TRUE(at[7] & 1);  // the frame count is present
    std::fill(at + 8, at + 12, 0xFF);
  });
}

struct Case {
  const char* name;
  std::string (*write)(const std::string& dir);
};
const Case kCases[] = {
    {"OggCutByOneByte", OggCutByOneByte},
    {"OggCutInHalf", OggCutInHalf},
    {"FlacWithoutSampleCount", FlacWithoutSampleCount},
    {"Mp3WithDamagedFrameCount", Mp3WithDamagedFrameCount},
};

// The frames libsndfile decodes from `path`, and whether it told their number.
struct Reference {
  sf_count_t frames = 0;
  bool told = false;
};
Reference Decode(const std::string& path) {
  Reference r;
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return r;
  r.told = info.frames != SF_COUNT_MAX;
  std::vector<float> buffer(std::size_t(4096) * std::size_t(info.channels));
  for (sf_count_t n; (n = sf_readf_float(f, buffer.data(), 4096)) > 0;) r.frames += n;
  sf_close(f);
  return r;
}

class UnknownLength : public AudioTest, public ::testing::WithParamInterface<Case> {};

TEST_P(UnknownLength, PlaysToItsEndAndThenKnowsItsLength) {
  const std::string path = GetParam().write(dir.Path());
  const Reference ref = Decode(path);
  ASSERT_GT(ref.frames, 44100) << "the fixture no longer decodes";
  const HSTREAM h = Open(path);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(BASS_StreamGetLength(h), AUDIO_LENGTH_UNKNOWN);

  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  MixSeconds(0.1);
  const Samples s = MixSeconds(0.5);
  EXPECT_NEAR(Crossings(s, 0), 220, 2);
  EXPECT_NEAR(Crossings(s, 1), 220, 2);
  EXPECT_NEAR(double(BASS_ChannelGetPosition(h)), 0.6 * 44100 * 4, 0.02 * 44100 * 4);
  // Seeking works without a length: to the start of the second second.
  ASSERT_TRUE(BASS_ChannelSetPosition(h, 44100 * 4));
  EXPECT_EQ(BASS_ChannelGetPosition(h), DWORD(44100 * 4));

  for (int i = 0; i < 100 && BASS_ChannelIsActive(h) == CHANNEL_PLAYING; ++i) MixSeconds(0.1);
  EXPECT_EQ(BASS_ChannelIsActive(h), CHANNEL_STOPPED);
  const DWORD length = DWORD(ref.frames * 4);
  EXPECT_EQ(BASS_StreamGetLength(h), length);
  EXPECT_NEAR(double(BASS_ChannelGetPosition(h)), double(length), 8);  // the last frame, give or take one
  // Now the length holds for seeks too.
  EXPECT_TRUE(BASS_ChannelSetPosition(h, length / 2));
  EXPECT_FALSE(BASS_ChannelSetPosition(h, length + 4));
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_POSITION);
}

INSTANTIATE_TEST_SUITE_P(Files, UnknownLength, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A stream of unknown length sought past its end ends there, and so learns its length.
TEST_F(AudioTest, UnknownLengthSoughtPastItsEndEnds) {
  const std::string path = FlacWithoutSampleCount(dir.Path());
  const Reference ref = Decode(path);
  ASSERT_FALSE(ref.told);
  const HSTREAM h = Open(path);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  ASSERT_TRUE(BASS_ChannelSetPosition(h, 60 * 44100 * 4));  // a minute into a 10-second file
  const Samples s = MixSeconds(0.2);
  EXPECT_EQ(Peak(s), 0);
  EXPECT_EQ(BASS_ChannelIsActive(h), CHANNEL_STOPPED);
  EXPECT_EQ(BASS_StreamGetLength(h), DWORD(ref.frames * 4));
}

// A seek the file cannot make itself reads the stream's file again up to the place: a
// file put in its place since (here one of half the rate, which would play at twice its
// speed) is not taken for it.
TEST_F(AudioTest, ASeekReadsNoFilePutInTheStreamsPlace) {
  const std::string path = FlacWithoutSampleCount(dir.Path());
  const HSTREAM h = Open(path);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  MixSeconds(0.1);
  const std::string other = dir.File("other.flac");
  fixtures::WriteTone(other, 22050, 2, 60.0, 0.5, kFlac);
  ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
  ASSERT_TRUE(BASS_ChannelSetPosition(h, 15 * 44100 * 4));  // past the 10 seconds the stream has
  const Samples s = MixSeconds(0.2);
  EXPECT_EQ(Peak(s), 0);
  EXPECT_EQ(BASS_ChannelIsActive(h), CHANNEL_STOPPED);
}

}  // namespace
}  // namespace tavro::audio::test
