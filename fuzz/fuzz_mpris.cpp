// Fuzz target: what the media-player service computes from its callers' arguments. The
// input's first 26 bytes are a place, an offset and a length in microseconds and a
// stream's rate and channel count; the rest is a URI for OpenUri. A seek's place is never
// negative and is the sum where the sum fits; the byte a place within the track maps to
// lies within the track; a URI's path is absolute and holds no NUL.
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "desktop/media_player_requests.h"
#include "desktop/track_time.h"
#include "util/file_names.h"

namespace {

template <typename T>
T take(const std::uint8_t*& data, std::size_t& size) {
  T value{};
  const std::size_t n = std::min(size, sizeof value);
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavro::desktop;
  const auto position = take<std::int64_t>(data, size);
  const auto offset = take<std::int64_t>(data, size);
  const auto lengthBytes = take<std::uint32_t>(data, size);  // the layer's 32-bit byte count
  const auto rate = take<std::uint32_t>(data, size);
  const auto channels = take<std::uint16_t>(data, size);

  const std::int64_t place = seekedPlace(position, offset);
  std::int64_t sum = 0;
  if (place < 0 || (!__builtin_add_overflow(position, offset, &sum) && sum >= 0 && place != sum))
    std::abort();

  // A stream as the layer reports it: rates and channel counts it accepts.
  const StreamFormat format{int(rate % 768'000) + 1, int(channels % 8) + 1};
  const std::int64_t length = streamMicroseconds(lengthBytes, format);
  if (length < 0) std::abort();
  // Seek and SetPosition move only within the track.
  if (place <= length) {
    const std::int64_t byte = streamByteAt(place, format);
    if (byte < 0 || byte > std::int64_t(lengthBytes)) std::abort();
  }

  const QString uri = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  if (const auto path = localFileOfUri(uri)) {
    const QByteArray bytes = tavro::util::fileNameBytes(*path);
    if (!bytes.startsWith('/') || bytes.contains('\0')) std::abort();
  }
  return 0;
}
