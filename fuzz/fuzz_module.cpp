// Fuzz target: BASS_MusicLoad on arbitrary bytes, then playing, seeking, resetting and
// freeing whatever loads.
#include "fuzz/fuzz_common.h"

namespace {

// The flags the player loads a module with.
constexpr DWORD kPlayerLoadFlags = MUSIC_FLAG_RAMP | MUSIC_FLAG_SURROUND | MUSIC_FLAG_CALCLEN;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavro::fuzz::openOutputOnce();
  const tavro::fuzz::InputFile input(data, size, ".mod");
  const HMUSIC h = BASS_MusicLoad(AUDIO_FALSE, input.path().c_str(), 0, 0, kPlayerLoadFlags);
  if (h == 0) return 0;
  (void)BASS_MusicGetName(h);
  const DWORD orders = BASS_MusicGetLength(h, AUDIO_FALSE);
  (void)BASS_MusicGetLength(h, AUDIO_TRUE);
  BASS_MusicPlayEx(h, 0, PLAY_FLAG_LOOP, AUDIO_FALSE);
  tavro::fuzz::mixBlocks(4);
  (void)BASS_ChannelGetLevel(h);
  BASS_ChannelSetPosition(h, MAKELONG(WORD(orders / 2), 0));
  tavro::fuzz::mixBlocks(2);
  BASS_MusicPlayEx(h, BASS_ChannelGetPosition(h), 0, AUDIO_FALSE);
  BASS_MusicPlayEx(h, 0, 0, AUDIO_TRUE);
  tavro::fuzz::mixBlocks(2);
  BASS_MusicFree(h);
  return 0;
}
