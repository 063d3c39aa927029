// What the playback layer's fuzz targets share: the output opened once without a
// device, the input as a temporary file, and a little mixing.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/layer.h"
#include "audio/testing.h"
#include "fuzz/input_file.h"

namespace tavro::fuzz {

// Opens the output (device 0) on the first call.
inline void openOutputOnce() {
  static const bool ready = BASS_Init(AUDIO_DEVICE_NONE, 48000, 0, nullptr) != 0;
  if (!ready) std::abort();
}

// Mixes `blocks` blocks of 1024 frames.
inline void mixBlocks(int blocks) {
  static std::vector<std::int16_t> out(2048);
  for (int i = 0; i < blocks; ++i) audio::testing::Mix(out.data(), 1024);
}

}  // namespace tavro::fuzz
