// Fixture files written by the tests themselves: tiny tracker modules of each format we
// claim to play (MOD, XM, S3M, IT, MTM), written byte by byte from the formats' public
// descriptions, and sample streams (wav, mp3, ...) written through libsndfile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavro::fixtures {

// Module formats the writer knows.
enum class Format { Mod, Xm, S3m, It, Mtm };

// File extension of a format, with its dot (".mod", ".xm", ...).
std::string Extension(Format fmt);
// Every format, for table-driven tests.
const std::vector<Format>& AllFormats();

// How a module plays. Every order plays a pattern that starts a looping square-wave note
// on its first row (channel 1) and holds it until the pattern ends, so the whole module
// is one plain tone.
struct ModuleOptions {
  int speed = 6;    // ticks per row
  int tempo = 125;  // beats per minute; a row lasts speed * 2.5 / tempo seconds
  int volume = 64;  // sample volume 0..64
  // IT only: the order made "---" (the end of a song), so that the orders after it are a
  // second subsong; -1 for none.
  int songEndAt = -1;
  // IT only: the song message, lines ending in '\r' as the format keeps them.
  const char* message = "";
};

// Writes a module named `title` (cut to the format's title field: 20 characters for MOD,
// XM and MTM, 25 for S3M and IT) with `orders` orders (1..128) into `dir` and returns its
// path ("<dir>/<title or 'untitled'>-<orders>x<rows><ext>"). Each order plays `rowsPerPattern`
// rows (1..64): formats whose patterns are always 64 rows long (MOD, S3M) end shorter
// patterns with a pattern break on the last row; XM, IT and MTM store patterns of exactly
// that many rows.
std::string WriteModule(const std::string& dir, Format fmt, const std::string& title, int orders,
                        int rowsPerPattern, const ModuleOptions& options = {});

// The seconds one row of a module written with `options` lasts.
double RowSeconds(const ModuleOptions& options = {});

// Writes a sine tone of 440 Hz through libsndfile: `rate` Hz, `channels` channels (each
// channel the same tone), `seconds` long, peak `amplitude` (0..1 of full scale), in the
// libsndfile format `sfFormat` (e.g. SF_FORMAT_WAV | SF_FORMAT_PCM_16, or
// SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III). Returns `path`; throws std::runtime_error
// when libsndfile refuses to write it.
std::string WriteTone(const std::string& path, int rate, int channels, double seconds, double amplitude,
                      int sfFormat);

// Writes a tone of `loudSeconds` at full amplitude 0.9 followed by `silentSeconds` of
// digital silence (16-bit wav unless `sfFormat` says otherwise). Returns `path`.
std::string WriteLoudThenSilent(const std::string& path, int rate, int channels, double loudSeconds,
                                double silentSeconds, int sfFormat = 0);

// The other way round: `silentSeconds` of digital silence, then `loudSeconds` of tone.
std::string WriteSilentThenLoud(const std::string& path, int rate, int channels, double silentSeconds,
                                double loudSeconds, int sfFormat = 0);

// Writes `bytes` to `path` as they are. Returns `path`; throws on failure.
std::string WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
// The whole contents of a file (empty when it cannot be read).
std::vector<std::uint8_t> ReadBytes(const std::string& path);
// `count` pseudo-random bytes from `seed` (the same seed gives the same bytes).
std::vector<std::uint8_t> RandomBytes(std::size_t count, std::uint32_t seed);

}  // namespace tavro::fixtures
