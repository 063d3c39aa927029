// Time for the audio layer's places: the arithmetic between bytes, orders and
// microseconds.
#include "desktop/track_time.h"

#include <algorithm>

namespace tavro::desktop {
namespace {

constexpr std::int64_t kMicroseconds = 1'000'000;
constexpr std::int64_t kSampleBytes = 2;

}  // namespace

std::int64_t streamMicroseconds(std::int64_t bytes, const StreamFormat& format) {
  const std::int64_t frameBytes = kSampleBytes * format.channels;
  if (frameBytes <= 0 || format.rate <= 0) return 0;
  return bytes / frameBytes * kMicroseconds / format.rate;
}

std::int64_t streamByteAt(std::int64_t microseconds, const StreamFormat& format) {
  const std::int64_t frameBytes = kSampleBytes * format.channels;
  return microseconds * format.rate / kMicroseconds * frameBytes;
}

}  // namespace tavro::desktop
