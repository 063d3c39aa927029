// Fixture files written by the tests themselves. The module writers lay out each format's
// header, one pattern and one looping square-wave sample by hand; streams go through
// libsndfile.
#include "tests/common/fixtures.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <stdexcept>

namespace tavro::fixtures {
namespace {

// One cycle of the tone: 32 samples of a square wave, signed 8-bit.
constexpr int kCycle = 32;
constexpr int kSquareAmplitude = 100;

std::int8_t SquareSample(int i) { return i < kCycle / 2 ? kSquareAmplitude : -kSquareAmplitude; }

// A little byte sink with the integer writers the formats need.
class Bytes {
 public:
  void U8(int v) { data_.push_back(std::uint8_t(v)); }
  void U16le(int v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U16be(int v) {
    U8((v >> 8) & 0xFF);
    U8(v & 0xFF);
  }
  void U32le(std::uint32_t v) {
    U16le(int(v & 0xFFFF));
    U16le(int(v >> 16));
  }
  void Zeros(std::size_t n) { data_.insert(data_.end(), n, 0); }
  // `text` cut or zero-padded to exactly `width` bytes.
  void Text(const std::string& text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) U8(i < text.size() ? std::uint8_t(text[i]) : 0);
  }
  void PadTo(std::size_t alignment) {
    while (data_.size() % alignment != 0) U8(0);
  }
  void Patch16le(std::size_t at, int v) {
    data_[at] = std::uint8_t(v & 0xFF);
    data_[at + 1] = std::uint8_t((v >> 8) & 0xFF);
  }
  void Patch32le(std::size_t at, std::uint32_t v) {
    Patch16le(at, int(v & 0xFFFF));
    Patch16le(at + 2, int(v >> 16));
  }
  std::size_t Size() const { return data_.size(); }
  const std::vector<std::uint8_t>& Data() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
};

void CheckArgs(int orders, int rows, const ModuleOptions& o) {
  if (orders < 1 || orders > 128) throw std::invalid_argument("orders must be 1..128");
  if (rows < 1 || rows > 64) throw std::invalid_argument("rows must be 1..64");
  if (o.speed < 1 || o.speed > 31) throw std::invalid_argument("speed must be 1..31");
  if (o.tempo < 32 || o.tempo > 255) throw std::invalid_argument("tempo must be 32..255");
  if (o.volume < 0 || o.volume > 64) throw std::invalid_argument("volume must be 0..64");
}

// ProTracker "M.K.": 4 channels, 31 sample slots, 64-row patterns.
std::vector<std::uint8_t> BuildMod(const std::string& title, int orders, int rows, const ModuleOptions& o) {
  Bytes b;
  b.Text(title, 20);
  for (int s = 0; s < 31; ++s) {
    b.Text(s == 0 ? "square" : "", 22);
    b.U16be(s == 0 ? kCycle / 2 : 0);  // length in words
    b.U8(0);                           // finetune
    b.U8(s == 0 ? o.volume : 0);
    b.U16be(0);                        // loop start in words
    b.U16be(s == 0 ? kCycle / 2 : 1);  // loop length in words (1: no loop)
  }
  b.U8(orders);
  b.U8(0x7F);
  for (int i = 0; i < 128; ++i) b.U8(0);  // every order plays pattern 0
  b.Text("M.K.", 4);
  for (int row = 0; row < 64; ++row) {
    for (int ch = 0; ch < 4; ++ch) {
      int sample = 0, period = 0, effect = 0, param = 0;
      if (row == 0 && ch == 0) {
        sample = 1;
        period = 428;  // C in the middle octave
      } else if (row == 0 && ch == 1 && o.speed != 6) {
        effect = 0xF;
        param = o.speed;
      } else if (row == 0 && ch == 2 && o.tempo != 125) {
        effect = 0xF;
        param = o.tempo;
      } else if (row == rows - 1 && rows < 64 && ch == 3) {
        effect = 0xD;  // pattern break to row 0 of the next order
      }
      b.U8((sample & 0xF0) | ((period >> 8) & 0x0F));
      b.U8(period & 0xFF);
      b.U8(((sample & 0x0F) << 4) | effect);
      b.U8(param);
    }
  }
  for (int i = 0; i < kCycle; ++i) b.U8(std::uint8_t(SquareSample(i)));
  return b.Data();
}

// FastTracker 2 XM, version 1.04: 4 channels, one instrument with one sample.
std::vector<std::uint8_t> BuildXm(const std::string& title, int orders, int rows, const ModuleOptions& o) {
  Bytes b;
  b.Text("Extended Module: ", 17);
  b.Text(title, 20);
  b.U8(0x1A);
  b.Text("FastTracker v2.00", 20);
  b.U16le(0x0104);
  b.U32le(276);  // header size, counted from this field
  b.U16le(orders);
  b.U16le(0);  // restart position
  b.U16le(4);  // channels
  b.U16le(1);  // patterns
  b.U16le(1);  // instruments
  b.U16le(1);  // linear frequency table
  b.U16le(o.speed);
  b.U16le(o.tempo);
  for (int i = 0; i < 256; ++i) b.U8(0);

  // Pattern 0: packed cells; row 0 channel 1 holds the note, every other cell is empty.
  Bytes cells;
  for (int row = 0; row < rows; ++row) {
    for (int ch = 0; ch < 4; ++ch) {
      if (row == 0 && ch == 0) {
        cells.U8(0x80 | 0x01 | 0x02);
        cells.U8(49);  // C-4
        cells.U8(1);
      } else {
        cells.U8(0x80);
      }
    }
  }
  b.U32le(9);  // pattern header length
  b.U8(0);     // packing type
  b.U16le(rows);
  b.U16le(int(cells.Size()));
  for (auto c : cells.Data()) b.U8(c);

  // Instrument 1.
  const std::size_t instStart = b.Size();
  b.U32le(263);  // instrument header size
  b.Text("square", 22);
  b.U8(0);
  b.U16le(1);   // samples
  b.U32le(40);  // sample header size
  b.Zeros(96);  // every note plays sample 1
  b.Zeros(48 + 48);
  b.Zeros(2 + 6 + 2 + 4);
  b.U16le(0);  // volume fadeout
  while (b.Size() < instStart + 263) b.U8(0);
  // Its sample header and delta-coded 8-bit data.
  b.U32le(kCycle);
  b.U32le(0);
  b.U32le(kCycle);
  b.U8(o.volume);
  b.U8(0);    // finetune
  b.U8(1);    // forward loop, 8-bit
  b.U8(128);  // panning
  b.U8(0);    // relative note
  b.U8(0);
  b.Text("square", 22);
  int previous = 0;
  for (int i = 0; i < kCycle; ++i) {
    const int s = SquareSample(i);
    b.U8(std::uint8_t(s - previous));
    previous = s;
  }
  return b.Data();
}

// Scream Tracker 3 S3M: 4 channels, one sample instrument, 64-row patterns.
std::vector<std::uint8_t> BuildS3m(const std::string& title, int orders, int rows, const ModuleOptions& o) {
  Bytes b;
  b.Text(title.substr(0, 25), 28);
  b.U8(0x1A);
  b.U8(16);  // type: ST3 module
  b.U16le(0);
  b.U16le(orders);
  b.U16le(1);       // instruments
  b.U16le(1);       // patterns
  b.U16le(0);       // flags
  b.U16le(0x1320);  // made with ST 3.20
  b.U16le(2);       // unsigned samples
  b.Text("SCRM", 4);
  b.U8(64);  // global volume
  b.U8(o.speed);
  b.U8(o.tempo);
  b.U8(0x80 | 48);  // stereo, master volume 48
  b.U8(16);         // click removal
  b.U8(0);          // no panning table
  b.Zeros(8);
  b.U16le(0);
  const int channelSettings[4] = {0, 8, 1, 9};  // left 1, right 1, left 2, right 2
  for (int ch = 0; ch < 32; ++ch) b.U8(ch < 4 ? channelSettings[ch] : 255);
  for (int i = 0; i < orders; ++i) b.U8(0);
  const std::size_t instPointerAt = b.Size();
  b.U16le(0);
  const std::size_t patPointerAt = b.Size();
  b.U16le(0);

  b.PadTo(16);
  const std::size_t instAt = b.Size();
  b.Patch16le(instPointerAt, int(instAt / 16));
  b.U8(1);  // sample instrument
  b.Text("square.smp", 12);
  const std::size_t memsegAt = b.Size();
  b.Zeros(3);
  b.U32le(kCycle);
  b.U32le(0);
  b.U32le(kCycle);
  b.U8(o.volume);
  b.U8(0);
  b.U8(0);  // not packed
  b.U8(1);  // loops
  b.U32le(8363);
  b.Zeros(12);
  b.Text("square", 28);
  b.Text("SCRS", 4);

  b.PadTo(16);
  const std::size_t patAt = b.Size();
  b.Patch16le(patPointerAt, int(patAt / 16));
  Bytes packed;
  for (int row = 0; row < 64; ++row) {
    if (row == 0) {
      packed.U8(0 | 32);
      packed.U8(0x40);  // C-4
      packed.U8(1);
    }
    if (row == rows - 1 && rows < 64) {
      packed.U8(1 | 128);
      packed.U8(3);  // C: pattern break
      packed.U8(0);
    }
    packed.U8(0);
  }
  b.U16le(int(packed.Size()) + 2);
  for (auto c : packed.Data()) b.U8(c);

  b.PadTo(16);
  const std::size_t sampleAt = b.Size();
  const std::size_t para = sampleAt / 16;
  std::vector<std::uint8_t> out = b.Data();
  out[memsegAt] = std::uint8_t(para >> 16);
  out[memsegAt + 1] = std::uint8_t(para & 0xFF);
  out[memsegAt + 2] = std::uint8_t((para >> 8) & 0xFF);
  for (int i = 0; i < kCycle; ++i) out.push_back(std::uint8_t(SquareSample(i) + 128));
  return out;
}

// Impulse Tracker IT (2.14 layout) in sample mode: 4 channels, one sample.
std::vector<std::uint8_t> BuildIt(const std::string& title, int orders, int rows, const ModuleOptions& o) {
  Bytes b;
  b.Text("IMPM", 4);
  b.Text(title.substr(0, 25), 26);
  b.U16le(0x1004);  // row highlights
  b.U16le(orders);
  b.U16le(0);  // instruments
  b.U16le(1);  // samples
  b.U16le(1);  // patterns
  b.U16le(0x0214);
  b.U16le(0x0214);
  b.U16le(0x01 | 0x08);         // stereo, linear slides, sample mode
  b.U16le(*o.message ? 1 : 0);  // a message is attached
  b.U8(128);                    // global volume
  b.U8(48);                     // mixing volume
  b.U8(o.speed);
  b.U8(o.tempo);
  b.U8(128);  // stereo separation
  b.U8(0);
  b.U16le(int(std::strlen(o.message)));
  const std::size_t messagePointerAt = b.Size();
  b.U32le(0);
  b.U32le(0);
  for (int ch = 0; ch < 64; ++ch) b.U8(ch < 4 ? 32 : 32 | 128);
  for (int ch = 0; ch < 64; ++ch) b.U8(64);
  for (int i = 0; i < orders; ++i) b.U8(i == o.songEndAt ? 255 : 0);
  const std::size_t samplePointerAt = b.Size();
  b.U32le(0);
  const std::size_t patternPointerAt = b.Size();
  b.U32le(0);

  const std::size_t sampleHeaderAt = b.Size();
  b.Patch32le(samplePointerAt, std::uint32_t(sampleHeaderAt));
  b.Text("IMPS", 4);
  b.Text("square.smp", 12);
  b.U8(0);
  b.U8(64);           // sample global volume
  b.U8(0x01 | 0x10);  // data present, loops
  b.U8(o.volume);
  b.Text("square", 26);
  b.U8(1);  // signed samples
  b.U8(32);
  b.U32le(kCycle);
  b.U32le(0);
  b.U32le(kCycle);
  b.U32le(8363);
  b.U32le(0);
  b.U32le(0);
  const std::size_t dataPointerAt = b.Size();
  b.U32le(0);
  b.Zeros(4);

  const std::size_t patternAt = b.Size();
  b.Patch32le(patternPointerAt, std::uint32_t(patternAt));
  Bytes packed;
  for (int row = 0; row < rows; ++row) {
    if (row == 0) {
      packed.U8(1 | 128);  // channel 1, new mask follows
      packed.U8(1 | 2);    // note and instrument
      packed.U8(60);       // C-5
      packed.U8(1);
    }
    packed.U8(0);
  }
  b.U16le(int(packed.Size()));
  b.U16le(rows);
  b.Zeros(4);
  for (auto c : packed.Data()) b.U8(c);

  const std::size_t dataAt = b.Size();
  b.Patch32le(dataPointerAt, std::uint32_t(dataAt));
  for (int i = 0; i < kCycle; ++i) b.U8(std::uint8_t(SquareSample(i)));
  if (*o.message) {
    b.Patch32le(messagePointerAt, std::uint32_t(b.Size()));
    b.Text(o.message, std::strlen(o.message) + 1);
  }
  return b.Data();
}

// MultiTracker MTM 1.0: 4 channels; tracks of 64 rows, of which the first `rows` play.
std::vector<std::uint8_t> BuildMtm(const std::string& title, int orders, int rows, const ModuleOptions& o) {
  const bool tempoTrack = o.tempo != 125;
  Bytes b;
  b.Text("MTM", 3);
  b.U8(0x10);
  b.Text(title, 20);
  b.U16le(tempoTrack ? 2 : 1);  // tracks stored
  b.U8(0);                      // last pattern
  b.U8(orders - 1);             // last order
  b.U16le(0);                   // comment length
  b.U8(1);                      // samples
  b.U8(0);
  b.U8(rows);  // rows per track that play
  b.U8(4);     // channels
  for (int ch = 0; ch < 32; ++ch) b.U8(ch % 2 == 0 ? 4 : 11);
  b.Text("square", 22);
  b.U32le(kCycle);
  b.U32le(0);
  b.U32le(kCycle);
  b.U8(0);  // finetune
  b.U8(o.volume);
  b.U8(0);  // 8-bit
  for (int i = 0; i < 128; ++i) b.U8(0);
  // Track 1: the note (and the speed); track 2: the tempo.
  for (int row = 0; row < 64; ++row) {
    if (row == 0) {
      const int note = 25, inst = 1;
      const int effect = o.speed != 6 ? 0xF : 0;
      b.U8((note << 2) | (inst >> 4));
      b.U8(((inst & 0x0F) << 4) | effect);
      b.U8(o.speed != 6 ? o.speed : 0);
    } else {
      b.Zeros(3);
    }
  }
  if (tempoTrack) {
    for (int row = 0; row < 64; ++row) {
      if (row == 0) {
        b.U8(0);
        b.U8(0xF);
        b.U8(o.tempo);
      } else {
        b.Zeros(3);
      }
    }
  }
  for (int ch = 0; ch < 32; ++ch) b.U16le(ch == 0 ? 1 : (ch == 1 && tempoTrack ? 2 : 0));
  for (int i = 0; i < kCycle; ++i) b.U8(std::uint8_t(SquareSample(i) + 128));
  return b.Data();
}

std::string SafeName(const std::string& title) {
  std::string name;
  for (char c : title)
    name += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
  return name.empty() ? "untitled" : name;
}

}  // namespace

std::string Extension(Format fmt) {
  switch (fmt) {
    case Format::Mod:
      return ".mod";
    case Format::Xm:
      return ".xm";
    case Format::S3m:
      return ".s3m";
    case Format::It:
      return ".it";
    case Format::Mtm:
      return ".mtm";
  }
  return {};
}

const std::vector<Format>& AllFormats() {
  static const std::vector<Format> all{Format::Mod, Format::Xm, Format::S3m, Format::It, Format::Mtm};
  return all;
}

double RowSeconds(const ModuleOptions& options) { return options.speed * 2.5 / options.tempo; }

std::string WriteModule(const std::string& dir, Format fmt, const std::string& title, int orders,
                        int rowsPerPattern, const ModuleOptions& options) {
  CheckArgs(orders, rowsPerPattern, options);
  std::vector<std::uint8_t> bytes;
  switch (fmt) {
    case Format::Mod:
      bytes = BuildMod(title, orders, rowsPerPattern, options);
      break;
    case Format::Xm:
      bytes = BuildXm(title, orders, rowsPerPattern, options);
      break;
    case Format::S3m:
      bytes = BuildS3m(title, orders, rowsPerPattern, options);
      break;
    case Format::It:
      bytes = BuildIt(title, orders, rowsPerPattern, options);
      break;
    case Format::Mtm:
      bytes = BuildMtm(title, orders, rowsPerPattern, options);
      break;
  }
  const std::string path = dir + "/" + SafeName(title) + "-" + std::to_string(orders) + "x" +
                           std::to_string(rowsPerPattern) + Extension(fmt);
  return WriteBytes(path, bytes);
}

namespace {

// Writes `frames` frames produced by `sample(frame)` (one value for every channel).
template <typename SampleFn>
void WriteFrames(const std::string& path, int rate, int channels, sf_count_t frames, int sfFormat,
                 SampleFn sample) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = sfFormat;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) throw std::runtime_error("libsndfile cannot write " + path + ": " + sf_strerror(nullptr));
  std::vector<float> block(std::size_t(4096) * channels);
  for (sf_count_t done = 0; done < frames;) {
    const sf_count_t n = std::min<sf_count_t>(4096, frames - done);
    for (sf_count_t i = 0; i < n; ++i) {
      const float v = sample(done + i);
      for (int c = 0; c < channels; ++c) block[std::size_t(i * channels + c)] = v;
    }
    if (sf_writef_float(f, block.data(), n) != n) {
      sf_close(f);
      throw std::runtime_error("libsndfile write failed for " + path);
    }
    done += n;
  }
  sf_close(f);
}

}  // namespace

std::string WriteTone(const std::string& path, int rate, int channels, double seconds, double amplitude,
                      int sfFormat) {
  const auto frames = sf_count_t(std::llround(seconds * rate));
  WriteFrames(path, rate, channels, frames, sfFormat, [&](sf_count_t i) {
    return float(amplitude * std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / rate));
  });
  return path;
}

std::string WriteLoudThenSilent(const std::string& path, int rate, int channels, double loudSeconds,
                                double silentSeconds, int sfFormat) {
  if (sfFormat == 0) sfFormat = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  const auto loud = sf_count_t(std::llround(loudSeconds * rate));
  const auto frames = loud + sf_count_t(std::llround(silentSeconds * rate));
  WriteFrames(path, rate, channels, frames, sfFormat, [&](sf_count_t i) {
    return i < loud ? float(0.9 * std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / rate)) : 0.0f;
  });
  return path;
}

std::string WriteSilentThenLoud(const std::string& path, int rate, int channels, double silentSeconds,
                                double loudSeconds, int sfFormat) {
  if (sfFormat == 0) sfFormat = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  const auto silent = sf_count_t(std::llround(silentSeconds * rate));
  const auto frames = silent + sf_count_t(std::llround(loudSeconds * rate));
  WriteFrames(path, rate, channels, frames, sfFormat, [&](sf_count_t i) {
    return i < silent ? 0.0f : float(0.9 * std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / rate));
  });
  return path;
}

std::string WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> RandomBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<std::uint8_t> out(count);
  for (auto& byte : out) byte = std::uint8_t(gen() & 0xFF);
  return out;
}

}  // namespace tavro::fixtures
