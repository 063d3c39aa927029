// Colour routines on 0x00BBGGRR values: splitting, packing, the percentage blend and the
// conversions to and from Qt's 0xAARRGGBB.
#include "util/color.h"

namespace tavro::util {

namespace {

// Two's-complement wrap to 32 bits, as the blend's arithmetic does on overflow (only a
// percentage far outside 0..100, edited into the settings file, gets there).
std::int32_t wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

std::int32_t blendChannel(std::int32_t a, std::int32_t b, std::int32_t percent) {
  const std::int32_t weightA = wrap32(std::int64_t{100} - percent);
  // Each product is divided on its own; C++ division truncates toward zero.
  const std::int32_t partA = wrap32(std::int64_t{a} * weightA) / 100;
  const std::int32_t partB = wrap32(std::int64_t{b} * percent) / 100;
  return wrap32(std::int64_t{partA} + partB);
}

}  // namespace

void splitColor(BgrColor color, std::int32_t& red, std::int32_t& green, std::int32_t& blue) {
  red = static_cast<std::int32_t>(color & 0xFFu);
  green = static_cast<std::int32_t>((color >> 8) & 0xFFu);
  blue = static_cast<std::int32_t>((color >> 16) & 0xFFu);
}

BgrColor makeColor(std::int32_t red, std::int32_t green, std::int32_t blue) {
  // The low 8 bits of a negative channel are its value modulo 256.
  return (static_cast<BgrColor>(red) & 0xFFu) | ((static_cast<BgrColor>(green) & 0xFFu) << 8) |
         ((static_cast<BgrColor>(blue) & 0xFFu) << 16);
}

BgrColor blendColor(BgrColor a, BgrColor b, std::int32_t percent) {
  std::int32_t ra = 0, ga = 0, ba = 0, rb = 0, gb = 0, bb = 0;
  splitColor(a, ra, ga, ba);
  splitColor(b, rb, gb, bb);
  return makeColor(blendChannel(ra, rb, percent), blendChannel(ga, gb, percent),
                   blendChannel(ba, bb, percent));
}

QRgb toQRgb(BgrColor color) {
  std::int32_t r = 0, g = 0, b = 0;
  splitColor(color, r, g, b);
  return qRgb(r, g, b);
}

BgrColor fromQRgb(QRgb rgb) { return makeColor(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

}  // namespace tavro::util
