// Loads that run out of memory fail with AUDIO_ERR_MEMORY and leave the layer as it
// was. Large blocks are refused on the test's own thread, where the layer reads and
// parses what it loads.
#include "tests/audio/audio_fixture.h"
#include "tests/support/refusing_allocator.h"

namespace tavro::audio::test {
namespace {

using RefuseOver = tavro::testing::RefuseAllocationsOver;

TEST_F(AudioTest, ALoadThatRunsOutOfMemoryFailsWithItsOwnCode) {
  // A module of 3 MiB (a small one with padding behind it, which libopenmpt ignores)
  // and a stream whose ring of decoded chunks is about 100 KiB.
  const std::string module = Module(fixtures::Format::Xm, "big", 2, 16);
  std::filesystem::resize_file(module, std::filesystem::file_size(module) + (3u << 20));
  const std::string stream = fixtures::WriteTone(dir.File("t.wav"), 44100, 2, 0.5, 0.5, kWav16);
  {
    const RefuseOver limit(1u << 20);
    EXPECT_EQ(BASS_MusicLoad(AUDIO_FALSE, module.c_str(), 0, 0, kMusicFlags), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_MEMORY);
  }
  {
    const RefuseOver limit(64u << 10);
    EXPECT_EQ(BASS_StreamCreateFile(AUDIO_FALSE, stream.c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_MEMORY);
  }
  // With memory to spare again both load and play.
  const HMUSIC m = Load(module);
  const HSTREAM s = Open(stream);
  ASSERT_TRUE(BASS_MusicPlayEx(m, 0, 0, AUDIO_FALSE));
  ASSERT_TRUE(BASS_StreamPlay(s, AUDIO_FALSE, 0));
  EXPECT_GT(Peak(MixSeconds(0.2)), 1000);
}

}  // namespace
}  // namespace tavro::audio::test
