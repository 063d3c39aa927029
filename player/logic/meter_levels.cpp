// The level meter's arithmetic (see meter_levels.h).
#include "player/logic/meter_levels.h"

namespace tavro::player {

// Multiplying first keeps the precision: level 64 gives 64 * 52 / 128 = 26 rows.
int meterLitHeight(std::uint8_t level) { return level * layout::kMeter.h / layout::kMaxLevel; }

MeterHeights meterLitHeights(std::uint8_t levelLeft, std::uint8_t levelRight) {
  const int lh = meterLitHeight(levelLeft);
  int rh = meterLitHeight(levelRight);
  // Levels 0 to 2 all divide down to 0 rows, so a barely audible right side also takes the left
  // height.
  if (rh == 0) rh = lh;
  return {lh, rh};
}

MeterColumns buildMeterColumns(util::BgrColor high, util::BgrColor low, std::int32_t darkPercent) {
  // 100 - Dark as a 32-bit integer: a hand-edited value far out of range wraps.
  const auto q = static_cast<std::int32_t>(100u - static_cast<std::uint32_t>(darkPercent));
  MeterColumns c{};
  for (int r = 0; r < layout::kMeter.h; ++r) {
    c.bright[r] = util::blendColor(high, low, r * 8 / 5);
    c.dark[r] = util::blendColor(c.bright[r], 0, q);
  }
  // The stripes come last because the dark rows are derived from the unstriped bright ones;
  // otherwise their even rows would be darkened from both passes.
  for (int r = 0; r <= 50; r += 2) {
    c.bright[r] = util::blendColor(c.bright[r], 0, 60);
    c.dark[r] = util::blendColor(c.dark[r], 0, 45);
  }
  return c;
}

Levels splitLevel(DWORD level) {
  // Unchanged, the failure value would split into 255 and 255.
  if (level == DWORD(-1)) level = 0;
  return {static_cast<std::uint8_t>(level & 0xFFu), static_cast<std::uint8_t>(HIWORD(level) & 0xFFu)};
}

}  // namespace tavro::player
