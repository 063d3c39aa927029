// What a stream's file says of itself, read once when it is opened: the container's and
// the coding's names as libsndfile gives them, the bits of a sample, and the tags.
#include <sndfile.h>

#include "audio/internal.h"

namespace tavro::audio {
namespace {

// Expects a container or a coding by itself, so callers mask the format first. The lookup needs no
// open file, hence the null handle; a format libsndfile doesn't know gives an empty name.
std::string formatName(int format) {
  SF_FORMAT_INFO described{};
  described.format = format;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &described, sizeof described) != 0 || !described.name)
    return {};
  return described.name;
}

int bitsOf(int subtype) {
  switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_ULAW:
      return 8;
    case SF_FORMAT_PCM_16:
      return 16;
    case SF_FORMAT_PCM_24:
      return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
      return 32;
    case SF_FORMAT_DOUBLE:
      return 64;
    default:
      return 0;  // compressed: no width of its own
  }
}

}  // namespace

// Each tag gets an entry even when the file lacks it, with empty text, so StreamChannel::info can
// tell a missing tag from an unknown key. A compressed coding's "bits" reads "0".
StreamWords readStreamWords(SNDFILE* file, const SF_INFO& info) {
  StreamWords words{
      {"format", formatName(info.format & SF_FORMAT_TYPEMASK)},
      {"encoding", formatName(info.format & SF_FORMAT_SUBMASK)},
      {"bits", std::to_string(bitsOf(info.format & SF_FORMAT_SUBMASK))},
  };
  static constexpr std::pair<const char*, int> kTags[] = {
      {"title", SF_STR_TITLE},       {"artist", SF_STR_ARTIST},       {"album", SF_STR_ALBUM},
      {"date", SF_STR_DATE},         {"comment", SF_STR_COMMENT},     {"genre", SF_STR_GENRE},
      {"track", SF_STR_TRACKNUMBER}, {"copyright", SF_STR_COPYRIGHT}, {"software", SF_STR_SOFTWARE},
  };
  for (const auto& [key, tag] : kTags) {
    const char* text = sf_get_string(file, tag);
    words.emplace_back(key, text ? text : "");
  }
  return words;
}

// False means only that the key is unknown; a known key with nothing to tell returns true and
// leaves `out` empty. `key` must not view `out`'s own text, which is cleared before the
// comparisons.
bool StreamChannel::info(std::string_view key, std::string& out) const {
  out.clear();
  if (key == "rate") {
    out = std::to_string(frequency());
  } else if (key == "channels") {
    out = std::to_string(srcChannels_);
  } else if (key == "seconds") {
    // Loaded once, so the test and the division see the same count.
    const std::int64_t frames = frames_.load(std::memory_order_relaxed);
    // Divided as doubles to keep the fraction: 66150 frames at 44100 Hz give "1.500000".
    if (frames != kUnknownFrames) out = std::to_string(double(frames) / double(frequency()));
  } else {
    for (const auto& [name, text] : words_) {
      if (key == name) {
        out = text;
        return true;
      }
    }
    return false;
  }
  return true;
}

}  // namespace tavro::audio
