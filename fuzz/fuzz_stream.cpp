// Fuzz target: BASS_StreamCreateFile on arbitrary bytes (under a few extensions, since
// libsndfile looks at them for headerless data), then playing, seeking and freeing
// whatever opens.
#include <iterator>

#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavro::fuzz::openOutputOnce();
  static const char* const kExtensions[] = {".wav", ".mp3", ".au", ".flac", ".ogg"};
  const tavro::fuzz::InputFile input(data, size, kExtensions[size % std::size(kExtensions)]);
  const HSTREAM h = BASS_StreamCreateFile(AUDIO_FALSE, input.path().c_str(), 0, 0, 0);
  if (h == 0) return 0;
  const DWORD length = BASS_StreamGetLength(h);
  BASS_StreamPlay(h, AUDIO_FALSE, PLAY_FLAG_LOOP);
  tavro::fuzz::mixBlocks(3);
  (void)BASS_ChannelGetLevel(h);
  BASS_ChannelSetPosition(h, length / 2);
  tavro::fuzz::mixBlocks(2);
  BASS_StreamPlay(h, AUDIO_TRUE, 0);
  tavro::fuzz::mixBlocks(2);
  BASS_StreamFree(h);
  return 0;
}
