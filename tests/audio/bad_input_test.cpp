// Files the loaders must survive: empty files, folders, random bytes under every
// extension, truncated modules, truncated and garbage-prefixed mp3, a wav whose header
// lies, very large files. Each is refused with an error code or plays what decodes;
// nothing crashes or hangs.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/audio/audio_fixture.h"

namespace tavro::audio::test {
namespace {

using fixtures::Format;

const char* const kExtensions[] = {".mo3",  ".xm",  ".mod", ".s3m", ".it",  ".mtm", ".wav",
                                   ".mp1",  ".mp2", ".mp3", ".au",  ".snd", ".gsm", ".vox",
                                   ".flac", ".ogg", ".plx", ".raw", ""};

// Both loaders, as the player tries them: the module first, then the stream. Each must
// refuse with one of `errors`.
void ExpectRefused(const std::string& path, std::initializer_list<int> errors) {
  SCOPED_TRACE(path);
  EXPECT_EQ(BASS_MusicLoad(AUDIO_FALSE, path.c_str(), 0, 0, kMusicFlags), 0u);
  EXPECT_NE(std::find(errors.begin(), errors.end(), BASS_ErrorGetCode()), errors.end())
      << BASS_ErrorGetCode();
  EXPECT_EQ(BASS_StreamCreateFile(AUDIO_FALSE, path.c_str(), 0, 0, 0), 0u);
  EXPECT_NE(std::find(errors.begin(), errors.end(), BASS_ErrorGetCode()), errors.end())
      << BASS_ErrorGetCode();
}

// Plays a channel that opened for `seconds` (or to its end) and frees it.
void PlayBriefly(DWORD h, bool module, double seconds) {
  ASSERT_TRUE(module ? BASS_MusicPlayEx(h, 0, 0, AUDIO_TRUE) : BASS_StreamPlay(h, AUDIO_TRUE, 0));
  std::vector<std::int16_t> out(2 * 4800);
  for (double t = 0; t < seconds; t += 0.1) ASSERT_TRUE(testing::Mix(out.data(), 4800));
  EXPECT_TRUE(module ? BASS_MusicFree(h) : BASS_StreamFree(h));
}

TEST_F(AudioTest, EmptyFilesAreRefusedUnderEveryExtension) {
  for (const char* ext : kExtensions)
    ExpectRefused(fixtures::WriteBytes(dir.File(std::string("empty") + ext), {}), {AUDIO_ERR_FILE_FORMAT});
}

TEST_F(AudioTest, RandomBytesAreRefusedUnderEveryExtension) {
  for (const char* ext : kExtensions) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
      const std::size_t size = seed == 1 ? 100 : seed == 2 ? 5000 : 70000;
      const std::string path = dir.File("random" + std::to_string(seed) + ext);
      ExpectRefused(fixtures::WriteBytes(path, fixtures::RandomBytes(size, seed)), {AUDIO_ERR_FILE_FORMAT});
    }
  }
}

TEST_F(AudioTest, FoldersAndMissingFilesAreRefused) {
  std::filesystem::create_directory(dir.File("folder.mod"));
  ExpectRefused(dir.File("folder.mod"), {AUDIO_ERR_FILE_OPEN});
  ExpectRefused(dir.File("missing.mp3"), {AUDIO_ERR_FILE_OPEN});
  ExpectRefused("", {AUDIO_ERR_FILE_OPEN});
}

TEST_F(AudioTest, NamedPipeIsRefusedAsAModuleWithoutWaitingForAWriter) {
  // Opened for reading with no writer, a pipe would hold the load until one came.
  const std::string path = dir.File("pipe.xm");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(BASS_MusicLoad(AUDIO_FALSE, path.c_str(), 0, 0, kMusicFlags), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_FILE_OPEN);
}

TEST_F(AudioTest, TruncatedModulesAreRefusedOrPlayWhatIsThere) {
  for (Format fmt : fixtures::AllFormats()) {
    const std::vector<std::uint8_t> whole = fixtures::ReadBytes(Module(fmt, "whole", 4, 16));
    for (double fraction : {0.05, 0.3, 0.6, 0.95}) {
      const std::size_t keep = std::size_t(double(whole.size()) * fraction);
      const std::string path = fixtures::WriteBytes(
          dir.File("cut" + std::to_string(keep) + fixtures::Extension(fmt)),
          std::vector<std::uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(keep)));
      SCOPED_TRACE(path);
      const HMUSIC h = BASS_MusicLoad(AUDIO_FALSE, path.c_str(), 0, 0, kMusicFlags);
      if (h == 0) {
        EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_FILE_FORMAT);
      } else {
        PlayBriefly(h, true, 0.5);
      }
    }
  }
}

TEST_F(AudioTest, DamagedMp3PlaysWhatDecodes) {
  const std::vector<std::uint8_t> mp3 =
      fixtures::ReadBytes(fixtures::WriteTone(dir.File("tone.mp3"), 44100, 2, 1.0, 0.5, kMp3));
  ASSERT_GT(mp3.size(), 4000u);

  // Garbage in front: the decoder finds the frames after it and the tone plays.
  std::vector<std::uint8_t> prefixed = fixtures::RandomBytes(3000, 7);
  prefixed.insert(prefixed.end(), mp3.begin(), mp3.end());
  const HSTREAM p = Open(fixtures::WriteBytes(dir.File("prefixed.mp3"), prefixed));
  ASSERT_NE(p, 0u);
  ASSERT_TRUE(BASS_StreamPlay(p, AUDIO_FALSE, 0));
  MixSeconds(0.1);
  EXPECT_NEAR(Crossings(MixSeconds(0.5)), 220, 3);
  BASS_StreamFree(p);

  // Cut in half: the first half plays, then the channel ends although the header
  // promised more.
  const HSTREAM half = Open(fixtures::WriteBytes(
      dir.File("half.mp3"),
      std::vector<std::uint8_t>(mp3.begin(), mp3.begin() + std::ptrdiff_t(mp3.size() / 2))));
  ASSERT_NE(half, 0u);
  ASSERT_TRUE(BASS_StreamPlay(half, AUDIO_FALSE, 0));
  EXPECT_GT(Peak(MixSeconds(0.3)), 10000);
  MixSeconds(1.0);
  EXPECT_EQ(BASS_ChannelIsActive(half), CHANNEL_STOPPED);
  EXPECT_LE(BASS_ChannelGetPosition(half), BASS_StreamGetLength(half));
  BASS_StreamFree(half);

  // Only the first few hundred bytes: nothing decodes.
  const std::string stub =
      fixtures::WriteBytes(dir.File("stub.mp3"), std::vector<std::uint8_t>(mp3.begin(), mp3.begin() + 300));
  EXPECT_EQ(BASS_StreamCreateFile(AUDIO_FALSE, stub.c_str(), 0, 0, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_FILE_FORMAT);
}

// Offsets of a canonical 44-byte wav header.
constexpr std::size_t kWavRate = 24, kWavDataSize = 40;

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

TEST_F(AudioTest, WavWithALyingHeader) {
  std::vector<std::uint8_t> wav =
      fixtures::ReadBytes(fixtures::WriteTone(dir.File("t.wav"), 8000, 1, 0.5, 0.5, kWav16));
  ASSERT_EQ(wav.size(), 44u + 8000u);

  // The data chunk claims far more than the file holds: what is there plays, then it ends.
  std::vector<std::uint8_t> longer = wav;
  Put32(longer, kWavDataSize, 0x7FFFFFF0u);
  const HSTREAM h = Open(fixtures::WriteBytes(dir.File("long.wav"), longer));
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(BASS_StreamPlay(h, AUDIO_FALSE, 0));
  EXPECT_GT(Peak(MixSeconds(0.3)), 10000);
  MixSeconds(0.5);
  EXPECT_EQ(BASS_ChannelIsActive(h), CHANNEL_STOPPED);
  BASS_StreamFree(h);

  // Sample rates no one plays are refused.
  for (std::uint32_t rate : {0u, 1u, 999u, 5000000u}) {
    std::vector<std::uint8_t> odd = wav;
    Put32(odd, kWavRate, rate);
    const std::string path = fixtures::WriteBytes(dir.File("rate" + std::to_string(rate) + ".wav"), odd);
    SCOPED_TRACE(path);
    EXPECT_EQ(BASS_StreamCreateFile(AUDIO_FALSE, path.c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_FILE_FORMAT);
  }
}

// Bytes this process has read from files so far (/proc/self/io).
std::uint64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

TEST_F(AudioTest, VeryLargeFilesAreRefusedWithoutReadingThem) {
  // Sparse files: no disk space is used and only their first bytes are read. A real
  // module grown past the cap is a module too large; zeros are no module at all.
  const std::string module = Module(Format::Xm, "huge", 2, 16);
  std::filesystem::resize_file(module, (64u << 20) + 1);
  const std::uint64_t before = BytesRead();
  EXPECT_EQ(BASS_MusicLoad(AUDIO_FALSE, module.c_str(), 0, 0, kMusicFlags), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_MODULE_TOO_LARGE);
  EXPECT_LT(BytesRead() - before, std::uint64_t(1) << 20);
  const std::string zeros = dir.File("zeros.mod");
  std::ofstream(zeros).close();
  std::filesystem::resize_file(zeros, (64u << 20) + 1);
  EXPECT_EQ(BASS_MusicLoad(AUDIO_FALSE, zeros.c_str(), 0, 0, kMusicFlags), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_FILE_FORMAT);
  EXPECT_LT(BytesRead() - before, std::uint64_t(2) << 20);

  const std::string stream = dir.File("huge.wav");
  std::ofstream(stream).close();
  std::filesystem::resize_file(stream, std::uintmax_t(6) << 30);
  ExpectRefused(stream, {AUDIO_ERR_FILE_TOO_BIG, AUDIO_ERR_FILE_FORMAT});
}

TEST_F(AudioTest, ModuleLoaderTurnsAwayASampleFileAfterItsFirstBytes) {
  // A wav of 40 MiB (a second of tone, then sparse zeros): under the module size cap, so
  // only its first bytes can tell the module loader it is none of its formats.
  const std::string wav =
      fixtures::WriteTone(dir.File("long.wav"), 48000, 2, 1.0, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  std::filesystem::resize_file(wav, std::uintmax_t(40) << 20);
  const std::uint64_t before = BytesRead();
  EXPECT_EQ(BASS_MusicLoad(AUDIO_FALSE, wav.c_str(), 0, 0, kMusicFlags), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_FILE_FORMAT);
  EXPECT_LT(BytesRead() - before, std::uint64_t(1) << 20);
  const HSTREAM h = BASS_StreamCreateFile(AUDIO_FALSE, wav.c_str(), 0, 0, 0);
  EXPECT_NE(h, 0u);
  EXPECT_TRUE(BASS_StreamFree(h));
}

TEST_F(AudioTest, StreamsBeyondWhatPositionsCanExpressAreRefused) {
  // An 8-bit file whose data chunk holds almost 4 GiB: twice that as 16-bit bytes.
  std::vector<std::uint8_t> wav = fixtures::ReadBytes(
      fixtures::WriteTone(dir.File("t.wav"), 8000, 1, 0.1, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_U8));
  ASSERT_EQ(wav.size(), 44u + 800u);
  const std::string path = dir.File("claims.wav");
  fixtures::WriteBytes(path, wav);
  std::filesystem::resize_file(path, std::uintmax_t(5) << 30);  // real data (zeros) behind it
  std::vector<std::uint8_t> header(wav.begin(), wav.begin() + 44);
  Put32(header, kWavDataSize, 0xFFFFFF00u);
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.write(reinterpret_cast<const char*>(header.data()), 44);
  f.close();
  EXPECT_EQ(BASS_StreamCreateFile(AUDIO_FALSE, path.c_str(), 0, 0, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_FILE_TOO_BIG);
}

}  // namespace
}  // namespace tavro::audio::test
