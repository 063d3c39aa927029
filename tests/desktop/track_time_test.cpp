// Time for the audio layer's places: bytes and orders on the microsecond clock.
#include "desktop/track_time.h"

#include <gtest/gtest.h>

namespace tavro::desktop {
namespace {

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
  EXPECT_EQ(streamByteAt(20, {48000, 2}), 0);
  EXPECT_EQ(streamMicroseconds(7, {48000, 2}), 20);
}

TEST(TrackTime, ModuleOrdersShareTheLength) {
  struct Case {
    int order;
    int orders;
    std::int64_t lengthUs;
    std::int64_t microseconds;
  } cases[] = {
      {0, 16, 16'000'000, 0},        {8, 16, 16'000'000, 8'000'000}, {15, 16, 16'000'000, 15'000'000},
      {1, 3, 10'000'000, 3'333'334}, {2, 3, 10'000'000, 6'666'667},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.order << " of " << c.orders);
    EXPECT_EQ(moduleMicroseconds(c.order, c.orders, c.lengthUs), c.microseconds);
    EXPECT_EQ(moduleOrderAt(c.microseconds, c.orders, c.lengthUs), c.order);
  }
  EXPECT_EQ(moduleOrderAt(8'999'999, 16, 16'000'000), 8);    // within order 8
  EXPECT_EQ(moduleOrderAt(16'000'000, 16, 16'000'000), 15);  // the end is in the last order
  EXPECT_EQ(moduleOrderAt(-5, 16, 16'000'000), 0);
  EXPECT_EQ(moduleOrderAt(5, 0, 0), 0);
  EXPECT_EQ(moduleMicroseconds(3, 0, 0), 0);
}

}  // namespace
}  // namespace tavro::desktop
