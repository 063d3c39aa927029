// Time for a stream's places: bytes on the microsecond clock.
#include "desktop/track_time.h"

#include <gtest/gtest.h>

namespace tavro::desktop {
namespace {

// The cases run both ways, bytes to time and back, and come out exact because each time is a whole
// number of seconds. A sample takes two bytes, so 44100 Hz in stereo gives 44100 * 2 * 2 = 176400
// bytes a second.
TEST(TrackTime, StreamBytesAndMicroseconds) {
  struct Case {
    StreamFormat format;
    std::int64_t bytes;
    std::int64_t microseconds;
  } cases[] = {
      {{48000, 1}, 96000, 1'000'000},
      {{44100, 2}, 176400, 1'000'000},
      {{22050, 2}, 88200 * 3, 3'000'000},
      {{48000, 6}, 576000, 1'000'000},
      {{48000, 2}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format.rate << " Hz x" << c.format.channels << ", " << c.bytes);
    EXPECT_EQ(streamMicroseconds(c.bytes, c.format), c.microseconds);
    EXPECT_EQ(streamByteAt(c.microseconds, c.format), c.bytes);
  }
  // Parts of a frame: a byte always starts a frame, a time counts whole frames.
  EXPECT_EQ(streamByteAt(21, {48000, 2}), 4);
  // 20 µs is 0.96 of a frame at 48000 Hz, so it still falls in frame 0, while 21 µs is 1.008
  // frames and gives byte 4.
  EXPECT_EQ(streamByteAt(20, {48000, 2}), 0);
  // Seven bytes hold one whole four-byte frame, whose 20.83 µs are cut to 20.
  EXPECT_EQ(streamMicroseconds(7, {48000, 2}), 20);
}

}  // namespace
}  // namespace tavro::desktop
