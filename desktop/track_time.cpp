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

std::int64_t moduleMicroseconds(int order, int orders, std::int64_t lengthUs) {
  if (orders <= 0) return 0;
  // Rounded up, so that the time of an order's start is within that order.
  return (lengthUs * std::clamp(order, 0, orders) + orders - 1) / orders;
}

int moduleOrderAt(std::int64_t microseconds, int orders, std::int64_t lengthUs) {
  if (orders <= 0 || lengthUs <= 0) return 0;
  const std::int64_t order = microseconds * orders / lengthUs;
  return static_cast<int>(std::clamp<std::int64_t>(order, 0, orders - 1));
}

}  // namespace tavro::desktop
