// Tests of the colour routines: channel packing, the percentage blend with its integer
// arithmetic, and the lit and unlit meter colours that the blend produces row by row.
#include "util/color.h"

#include <gtest/gtest.h>

namespace tavro::util {
namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

void PrintTo(const Rgb& c, std::ostream* os) { *os << '(' << c.r << ", " << c.g << ", " << c.b << ')'; }

BgrColor Pack(Rgb c) { return makeColor(c.r, c.g, c.b); }

Rgb Unpack(BgrColor color) {
  std::int32_t r = 0, g = 0, b = 0;
  splitColor(color, r, g, b);
  return {r, g, b};
}

constexpr BgrColor kBlack = 0;

TEST(SplitColor, ReadsRedGreenBlueFromTheLowBytes) {
  EXPECT_EQ(Unpack(0xAB123456u), (Rgb{0x56, 0x34, 0x12}));
  EXPECT_EQ(Unpack(0x000000FFu), (Rgb{255, 0, 0}));
  EXPECT_EQ(Unpack(0x0000FF00u), (Rgb{0, 255, 0}));
}

TEST(MakeColor, KeepsTheLowEightBitsOfEachChannel) {
  EXPECT_EQ(makeColor(0x56, 0x34, 0x12), 0x00123456u);
  EXPECT_EQ(makeColor(0x1FF, -1, 256), 0x0000FFFFu);
  EXPECT_EQ(makeColor(-2, 0, 0), 0x000000FEu);
}

TEST(BlendColor, WeighsTheSecondColourByThePercentage) {
  EXPECT_EQ(Unpack(blendColor(Pack({86, 52, 18}), Pack({33, 67, 101}), 25)), (Rgb{72, 55, 38}));
  EXPECT_EQ(blendColor(0x00112233u, 0x00445566u, 0), 0x00112233u);
  EXPECT_EQ(blendColor(0x00112233u, 0x00445566u, 100), 0x00445566u);
  // The high byte of either input does not leak into the result.
  EXPECT_EQ(blendColor(0xFF112233u, 0xEE445566u, 0), 0x00112233u);
}

TEST(BlendColor, OutsideZeroToHundredWrapsEachChannelModulo256) {
  // 200 x 150 div 100 = 300, and 300 mod 256 = 44.
  EXPECT_EQ(Unpack(blendColor(Pack({200, 0, 0}), kBlack, -50)), (Rgb{44, 0, 0}));
  // 255 x -1 div 100 truncates toward zero to -2, which wraps to 254 (flooring would
  // give 253).
  EXPECT_EQ(Unpack(blendColor(kBlack, Pack({255, 0, 0}), -1)), (Rgb{254, 0, 0}));
  // Extreme percentages overflow 32 bits and wrap as two's complement: 100 - INT32_MIN
  // wraps to -2147483548, 255 times that to -2147458148 (div 100: -21474581), 255 times
  // INT32_MIN to INT32_MIN (div 100: -21474836); the sum -42949417 is 215 mod 256.
  EXPECT_EQ(blendColor(0x00FFFFFFu, 0x00FFFFFFu, INT32_MIN), 0x00D7D7D7u);
  EXPECT_EQ(blendColor(0x00FFFFFFu, 0x00FFFFFFu, INT32_MAX), 0x00FFFFFFu);
}

TEST(QRgbConversion, SwapsRedAndBlueAndMakesOpaque) {
  EXPECT_EQ(toQRgb(0x00332211u), 0xFF112233u);
  EXPECT_EQ(toQRgb(0xAA332211u), 0xFF112233u);
  EXPECT_EQ(fromQRgb(0x80112233u), 0x00332211u);
  EXPECT_EQ(fromQRgb(toQRgb(0x00ABCDEFu)), 0x00ABCDEFu);
}

// The meter's colours of one row, computed as the meter builder does: the gradient
// colour, the unlit colour from it, and the darker stripe on even rows.
struct MeterRow {
  Rgb lit;
  Rgb unlit;
};

MeterRow MeterColours(BgrColor color1, BgrColor color2, int dark, int row) {
  const int p = row * 8 / 5;
  BgrColor lit = blendColor(color1, color2, p);
  BgrColor unlit = blendColor(lit, kBlack, 100 - dark);
  if (row % 2 == 0) {
    lit = blendColor(lit, kBlack, 60);
    unlit = blendColor(unlit, kBlack, 45);
  }
  return {Unpack(lit), Unpack(unlit)};
}

TEST(BlendColor, GivesTheMeterColoursRowByRow) {
  constexpr BgrColor kRed = 255, kGreen = 65280, kBlue = 0x00FF0000u, kWhite = 0x00FFFFFFu;
  struct Case {
    const char* what;
    BgrColor color1, color2;
    int dark, row;
    Rgb lit, unlit;
  };
  const Case cases[] = {
      {"defaults, row 0", kRed, kGreen, 50, 0, {102, 0, 0}, {69, 0, 0}},
      {"defaults, row 1", kRed, kGreen, 50, 1, {252, 2, 0}, {126, 1, 0}},
      {"defaults, row 2", kRed, kGreen, 50, 2, {98, 2, 0}, {67, 1, 0}},
      {"defaults, row 25", kRed, kGreen, 50, 25, {153, 102, 0}, {76, 51, 0}},
      {"defaults, row 50", kRed, kGreen, 50, 50, {20, 81, 0}, {13, 56, 0}},
      {"defaults, row 51", kRed, kGreen, 50, 51, {48, 206, 0}, {24, 103, 0}},
      {"70%, row 0", kRed, kGreen, 70, 0, {102, 0, 0}, {97, 0, 0}},
      {"70%, row 1", kRed, kGreen, 70, 1, {252, 2, 0}, {176, 1, 0}},
      {"black, row 1", kRed, kGreen, 0, 1, {252, 2, 0}, {0, 0, 0}},
      {"black, row 50", kRed, kGreen, 0, 50, {20, 81, 0}, {0, 0, 0}},
      {"blue over white, row 1", kBlue, kWhite, 50, 1, {2, 2, 254}, {1, 1, 127}},
      {"blue over white, row 51", kBlue, kWhite, 50, 51, {206, 206, 254}, {103, 103, 127}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MeterRow got = MeterColours(c.color1, c.color2, c.dark, c.row);
    EXPECT_EQ(got.lit, c.lit);
    EXPECT_EQ(got.unlit, c.unlit);
  }
}

}  // namespace
}  // namespace tavro::util
