// The level meter's arithmetic: lit heights of its two columns for a pair of peaks, the
// colours of its generated images, and the peaks of a level query's result.
#pragma once

#include <array>
#include <cstdint>

#include "audio/layer.h"
#include "player/logic/face_layout.h"
#include "util/color.h"

namespace tavro::player {

// Lit rows of a meter column for a peak level 0..128 (level x 52 div 128).
int meterLitHeight(std::uint8_t level);
struct MeterHeights {
  int left, right;
};
// Lit rows of both columns; a right column of 0 rows shows the left column's height.
MeterHeights meterLitHeights(std::uint8_t levelLeft, std::uint8_t levelRight);

// The colours of one column of the generated meter, row 0 at the top.
struct MeterColumns {
  std::array<util::BgrColor, layout::kMeter.h> bright;
  std::array<util::BgrColor, layout::kMeter.h> dark;
};
// The lit gradient from `high` (top) towards `low`, its unlit copy at `darkPercent`
// percent, and the darker stripes on the even rows.
MeterColumns buildMeterColumns(util::BgrColor high, util::BgrColor low, std::int32_t darkPercent);

// The two peaks of a level query result: left in the low byte, right in the low byte of
// the high word; the failure result (all bits set) is silence.
struct Levels {
  std::uint8_t left, right;
};
Levels splitLevel(DWORD level);

}  // namespace tavro::player
