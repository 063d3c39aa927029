// Writes the test fixtures and a few files of each kind into corpus folders to start the
// fuzzers from: fuzz_seeds MODULE_DIR STREAM_DIR SETTINGS_DIR SKIN_DIR HAND_OVER_DIR
// MPRIS_DIR.
#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/fixtures.h"

namespace {

// The length comes from the string rather than from a terminator, so the zero bytes in the binary
// MPRIS seeds reach the file too.
void writeText(const std::string& path, const std::string& text) {
  tavro::fixtures::WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
  // The program's name and six folders make seven; with any other count nothing is created or
  // written.
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s MODULE_DIR STREAM_DIR SETTINGS_DIR SKIN_DIR HAND_OVER_DIR MPRIS_DIR\n",
                 argv[0]);
    return 2;
  }
  namespace fx = tavro::fixtures;
  const std::string modules = argv[1], streams = argv[2], settings = argv[3], skins = argv[4],
                    handOvers = argv[5], mpris = argv[6];
  // Folders that already exist are no error, so the seeds can be written again over an earlier
  // corpus.
  for (const std::string& dir : {modules, streams, settings, skins, handOvers, mpris})
    std::filesystem::create_directories(dir);
  for (fx::Format f : fx::AllFormats()) {
    fx::WriteModule(modules, f, "seed", 2, 8, {3, 125, 64});
    fx::WriteModule(modules, f, "speedy", 3, 64, {1, 200, 40});
  }
  // Each format joins a container with an encoding. The stream target picks the extension it tests
  // under from the input's size, not from these names.
  fx::WriteTone(streams + "/pcm16.wav", 44100, 2, 0.05, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  fx::WriteTone(streams + "/u8.wav", 8000, 1, 0.05, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
  fx::WriteTone(streams + "/ima.wav", 22050, 1, 0.05, 0.5, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM);
  fx::WriteTone(streams + "/float.wav", 48000, 2, 0.05, 0.5, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  fx::WriteTone(streams + "/tone.mp3", 44100, 2, 0.1, 0.5, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
  fx::WriteTone(streams + "/tone.flac", 44100, 1, 0.05, 0.5, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  fx::WriteTone(streams + "/stereo24.flac", 48000, 2, 0.05, 0.5, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
  fx::WriteTone(streams + "/tone.ogg", 44100, 2, 0.1, 0.5, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  fx::WriteTone(streams + "/mono.ogg", 22050, 1, 0.1, 0.5, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  // Opus takes only a few sample rates; 48000 is one of them, 44100 is not.
  fx::WriteTone(streams + "/tone.opus", 48000, 2, 0.1, 0.5, SF_FORMAT_OGG | SF_FORMAT_OPUS);

  writeText(settings + "/typical.ini",
            "[Tavro]\nLastDir=/home/ana/música/\nLoop=1\n[GUI]\nColor1=255\nColor2=65280\nDark=0x1E\n"
            "Piel=/home/ana/Mis pieles/piel.bmp\nBarraPiel=0\n");
  // Lower-case names, a byte order mark, CRLF line ends and a last line without one. The escape
  // \xBF ends at the bracket; a hex digit right after it would be read as part of it.
  writeText(settings + "/crlf.ini",
            "\xEF\xBB\xBF[gui]\r\n  piel = \"Sin Piel\"  \r\n; comment\r\n\r\n[Tavro]\r\nLoop=0");
  writeText(settings + "/odd.ini",
            "Orphan=1\n[GUI]\nDark=-12\nDark=30\n[GUI]\nPiel='q'\n[ Tavro ]\n=x\n[broken\nLastDir\n#x=y\n");

  // Skins: a 24-bit bitmap of 2 x 2 and an RLE8 one of 4 x 2 with a palette of two.
  const auto bitmap = [](int width, int height, int bits, int compression,
                         const std::vector<std::uint8_t>& palette, const std::vector<std::uint8_t>& pixels) {
    // A 14-byte file header and a 40-byte info header; fields not set below stay zero.
    std::vector<std::uint8_t> b(54, 0);
    // Stores the low byte first on any host, as BMP needs: 62 in four bytes becomes 3E 00 00 00.
    // It never grows the buffer, so the field must lie inside it.
    const auto put = [&b](std::size_t at, std::uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    // Pixels follow the palette: at 54 without one, at 62 after two colours of four bytes.
    const auto offset = std::uint32_t(54 + palette.size());
    b[0] = 'B';
    b[1] = 'M';
    put(2, std::uint32_t(offset + pixels.size()), 4);
    put(10, offset, 4);
    put(14, 40, 4);
    put(18, std::uint32_t(width), 4);
    put(22, std::uint32_t(height), 4);
    put(26, 1, 2);
    put(28, std::uint32_t(bits), 2);
    put(30, std::uint32_t(compression), 4);
    put(34, std::uint32_t(pixels.size()), 4);
    put(46, std::uint32_t(palette.size() / 4), 4);
    b.insert(b.end(), palette.begin(), palette.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
  };
  // Two pixels take 6 bytes, and two zeros pad each row to a multiple of four.
  fx::WriteBytes(skins + "/rgb24.bmp",
                 bitmap(2, 2, 24, 0, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}));
  // Four pixels of colour 1, end of row, a jump one pixel right, two more of colour 1, end of
  // bitmap; the second row's outer pixels are never set.
  fx::WriteBytes(skins + "/rle8.bmp",
                 bitmap(4, 2, 8, 1, {0, 0, 0, 0, 255, 255, 255, 0}, {4, 1, 0, 0, 0, 2, 1, 0, 2, 1, 0, 1}));

  // %C3%BA is UTF-8, but %F3 alone is not, so this name is not valid UTF-8 as a whole.
  writeText(handOvers + "/one.txt", "file:///home/ana/m%C3%BAsica/canci%F3n.xm");
  // A space parts the files, so one inside a name must be written %20.
  writeText(handOvers + "/two.txt", "file:///tmp/a%20b.mod file:///tmp/c.it");
  writeText(handOvers + "/none.txt", "");

  // A place, an offset, a length in bytes, a rate and a channel count, then a URI.
  const auto call = [](std::int64_t place, std::int64_t offset, std::uint32_t bytes, std::uint32_t rate,
                       std::uint16_t channels, const std::string& uri) {
    // 8 + 8 + 4 + 4 + 2 bytes without padding, in the order and host byte order the MPRIS target
    // takes them; change both together.
    std::string s(26, '\0');
    std::memcpy(s.data(), &place, 8);
    std::memcpy(s.data() + 8, &offset, 8);
    std::memcpy(s.data() + 16, &bytes, 4);
    std::memcpy(s.data() + 20, &rate, 4);
    std::memcpy(s.data() + 24, &channels, 2);
    return s + uri;
  };
  // The target adds one to rate and channels: 44101 Hz and 3 channels give about 6.67 seconds, so
  // the sum of 3 seconds lies within the track.
  writeText(mpris + "/seek.bin", call(1'000'000, 2'000'000, 1'764'000, 44100, 2, "file:///tmp/a%20b.xm"));
  // This sum does not fit in 64 bits, so the target only asks that the place is not negative.
  writeText(mpris + "/overflow.bin", call(5'000'000, INT64_MAX, 96'000, 47999, 1, "file://localhost/x.mod"));
  writeText(mpris + "/host.bin", call(0, INT64_MIN, 0, 0, 0, "file://otherhost/x.xm%00.mp3"));
  return 0;
}
