// Time on the desktop's clock for a stream's places, which the audio layer counts in bytes
// of the stream's own rate and channel count (a module tells its time itself).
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

}  // namespace tavro::desktop
