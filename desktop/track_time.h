// Time on the desktop's clock for the places of the audio layer, which counts a stream in
// bytes of its own rate and channel count and a module in orders.
#pragma once

#include <cstdint>

namespace tavro::desktop {

// What a stream's bytes are: 16-bit samples of `channels` channels at `rate` Hz.
struct StreamFormat {
  int rate = 0;
  int channels = 0;
};

// Microseconds of `bytes` of a stream, and the byte (on a whole frame) at `microseconds`.
std::int64_t streamMicroseconds(std::int64_t bytes, const StreamFormat& format);
std::int64_t streamByteAt(std::int64_t microseconds, const StreamFormat& format);

// A module's place in microseconds: the orders share its play length alike, so order
// `order` of `orders` starts at order / orders of `lengthUs` (rounded up to a whole
// microsecond, so that the time read back names the same order).
std::int64_t moduleMicroseconds(int order, int orders, std::int64_t lengthUs);
// The order that plays at `microseconds` by the same measure (0..orders - 1).
int moduleOrderAt(std::int64_t microseconds, int orders, std::int64_t lengthUs);

}  // namespace tavro::desktop
