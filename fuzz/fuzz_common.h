// What both fuzz targets share: the output opened once without a device, the input
// written to a temporary file of this process, and a little mixing.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/layer.h"
#include "audio/testing.h"

namespace tavro::fuzz {

// Opens the output (device 0) on the first call.
inline void InitOnce() {
  static const bool ready = BASS_Init(AUDIO_DEVICE_NONE, 48000, 0, nullptr) != 0;
  if (!ready) std::abort();
}

// Writes `data` to this process's temporary file with extension `ext`; returns its path.
inline std::string WriteInput(const std::uint8_t* data, std::size_t size, const char* ext) {
  const std::string path = "/tmp/tavro-fuzz-" + std::to_string(::getpid()) + ext;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

// Mixes `blocks` blocks of 1024 frames.
inline void MixBlocks(int blocks) {
  static std::vector<std::int16_t> out(2048);
  for (int i = 0; i < blocks; ++i) audio::testing::Mix(out.data(), 1024);
}

}  // namespace tavro::fuzz
