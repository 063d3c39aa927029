// Writes the test fixtures into two corpus folders to start the fuzzers from:
// fuzz_seeds MODULE_DIR STREAM_DIR.
#include <sndfile.h>

#include <cstdio>
#include <filesystem>

#include "tests/common/fixtures.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MODULE_DIR STREAM_DIR\n", argv[0]);
    return 2;
  }
  namespace fx = tavro::fixtures;
  const std::string modules = argv[1], streams = argv[2];
  std::filesystem::create_directories(modules);
  std::filesystem::create_directories(streams);
  for (fx::Format f : fx::AllFormats()) {
    fx::WriteModule(modules, f, "seed", 2, 8, {3, 125, 64});
    fx::WriteModule(modules, f, "speedy", 3, 64, {1, 200, 40});
  }
  fx::WriteTone(streams + "/pcm16.wav", 44100, 2, 0.05, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  fx::WriteTone(streams + "/u8.wav", 8000, 1, 0.05, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
  fx::WriteTone(streams + "/ima.wav", 22050, 1, 0.05, 0.5, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM);
  fx::WriteTone(streams + "/float.wav", 48000, 2, 0.05, 0.5, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  fx::WriteTone(streams + "/tone.mp3", 44100, 2, 0.1, 0.5, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
  fx::WriteTone(streams + "/tone.flac", 44100, 1, 0.05, 0.5, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  return 0;
}
