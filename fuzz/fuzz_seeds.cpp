// Writes the test fixtures and a few settings files into three corpus folders to start
// the fuzzers from: fuzz_seeds MODULE_DIR STREAM_DIR SETTINGS_DIR.
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/fixtures.h"

namespace {

// The characters go over one by one with no closing zero, so the CRLF pairs and byte order mark in
// the literals below are kept.
void writeText(const std::string& path, const std::string& text) {
  tavro::fixtures::WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s MODULE_DIR STREAM_DIR SETTINGS_DIR\n", argv[0]);
    return 2;
  }
  namespace fx = tavro::fixtures;
  const std::string modules = argv[1], streams = argv[2], settings = argv[3];
  // Missing parents are created and a folder that already exists is accepted, so a second run
  // works; a failure throws and ends the program.
  for (const std::string& dir : {modules, streams, settings}) std::filesystem::create_directories(dir);
  for (fx::Format f : fx::AllFormats()) {
    fx::WriteModule(modules, f, "seed", 2, 8, {3, 125, 64});
    fx::WriteModule(modules, f, "speedy", 3, 64, {1, 200, 40});
  }
  // fuzz_stream picks the extension from the input's size, not the seed's name: 1001 bytes gives
  // 1001 % 5 = 1, ".mp3", whatever the seed holds.
  fx::WriteTone(streams + "/pcm16.wav", 44100, 2, 0.05, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  fx::WriteTone(streams + "/u8.wav", 8000, 1, 0.05, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
  fx::WriteTone(streams + "/ima.wav", 22050, 1, 0.05, 0.5, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM);
  fx::WriteTone(streams + "/float.wav", 48000, 2, 0.05, 0.5, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  fx::WriteTone(streams + "/tone.mp3", 44100, 2, 0.1, 0.5, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
  fx::WriteTone(streams + "/tone.flac", 44100, 1, 0.05, 0.5, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  fx::WriteTone(streams + "/stereo24.flac", 48000, 2, 0.05, 0.5, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
  fx::WriteTone(streams + "/tone.ogg", 44100, 2, 0.1, 0.5, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  fx::WriteTone(streams + "/mono.ogg", 22050, 1, 0.1, 0.5, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  // Opus takes only a few rates, 48000 among them but not 44100.
  fx::WriteTone(streams + "/tone.opus", 48000, 2, 0.1, 0.5, SF_FORMAT_OGG | SF_FORMAT_OPUS);

  writeText(settings + "/typical.ini",
            "[Tavro]\nLastDir=/home/ana/música/\nLoop=1\n[GUI]\nColor1=255\nColor2=65280\nDark=0x1E\n"
            "Piel=/home/ana/Mis pieles/piel.bmp\nBarraPiel=0\n");
  // Lower-case names, padding, quotes and no final line break; the \xBF escape ends only because
  // '[' is no hex digit.
  writeText(settings + "/crlf.ini",
            "\xEF\xBB\xBF[gui]\r\n  piel = \"Sin Piel\"  \r\n; comment\r\n\r\n[Tavro]\r\nLoop=0");
  // Malformed on purpose: a key before any section, GUI and Dark repeated, an empty key, an
  // unclosed bracket.
  writeText(settings + "/odd.ini",
            "Orphan=1\n[GUI]\nDark=-12\nDark=30\n[GUI]\nPiel='q'\n[ Tavro ]\n=x\n[broken\nLastDir\n#x=y\n");
  return 0;
}
