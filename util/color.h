// Colour routines on 0x00BBGGRR colour values: red in the low byte, green in the second,
// blue in the third.
#pragma once

#include <QRgb>
#include <cstdint>

namespace tavro::util {

using BgrColor = std::uint32_t;

// Splits a colour into its channels (0..255 each); bits 24..31 are ignored.
void splitColor(BgrColor color, std::int32_t& red, std::int32_t& green, std::int32_t& blue);
// Packs the low 8 bits of each channel; bits 24..31 are zero.
BgrColor makeColor(std::int32_t red, std::int32_t green, std::int32_t blue);
// Mix of `a` and `b` in which `b` weighs `percent` percent; per channel
// a*(100-p)/100 + b*p/100, each product divided separately, the sum taken modulo 256.
BgrColor blendColor(BgrColor a, BgrColor b, std::int32_t percent);
// Conversions to and from Qt's 0xAARRGGBB (opaque).
QRgb toQRgb(BgrColor color);
BgrColor fromQRgb(QRgb rgb);

}  // namespace tavro::util
