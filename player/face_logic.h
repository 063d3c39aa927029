// The arithmetic of the face, the level strip and the refresh tick as plain functions:
// fill sizes, text placement, meter heights and colours, the level word, the window drag,
// the marquee and the position texts. MainWindow's handlers glue these to the widgets.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "audio/layer.h"
#include "player/face_elements.h"
#include "util/color.h"

namespace tavro::player {

// One same-size copy from the skin sheet to a back buffer: w x h at (sx, sy) of the
// sheet to (dx, dy) of the buffer.
struct SheetCopy {
  int sx, sy, w, h, dx, dy;
};

// Size of the face and of the display window's text line.
constexpr int kFaceWidth = 136;
constexpr int kFaceHeight = 58;
constexpr int kCompactWidth = 32;
constexpr int kDisplayCapacity = 9;  // characters of the display window
constexpr int kDisplayTextTop = 27;

// Lit images of the small buttons.
constexpr SheetCopy kPlayListLit{135, 58, 12, 12, 121, 27};
constexpr SheetCopy kLoopLit{111, 58, 12, 12, 95, 27};
constexpr SheetCopy kLoadLit{123, 58, 12, 12, 108, 27};
constexpr SheetCopy kExpandLit{99, 58, 12, 12, 82, 27};

// The image shown while `element` is pressed under the mouse; nullptr for the elements
// without one (Element::None, Element::Volume, Element::Seek).
const SheetCopy* pressedOverlay(Element element);

// Rows of the volume fill: Volume div 2 (0 at volumes 0 and 1, 50 at 100).
int volumeFillHeight(std::uint16_t volume);
// Columns of the position fill: 99 with no length, else position x 99 div length in
// signed 32-bit arithmetic (truncated toward zero, wrapping as 32-bit integers do). Not
// limited to 99; may be negative.
std::int32_t positionFillWidth(std::int32_t position, std::int32_t length);
// Left edge of character `i` (1-based) of an `n`-character display text whose glyph is
// `glyphWidth` pixels wide: each character is centred on 58 - 3n + 5i.
int displayCharX(int n, int i, int glyphWidth);

// Lit rows of a meter column for a peak level 0..128 (level x 52 div 128).
int meterLitHeight(std::uint8_t level);
struct MeterHeights {
  int left, right;
};
// Lit rows of both columns; a right column of 0 rows shows the left column's height.
MeterHeights meterLitHeights(std::uint8_t levelLeft, std::uint8_t levelRight);

// The colours of one column of the generated meter, row 0 at the top.
struct MeterColumns {
  std::array<util::BgrColor, 52> bright;
  std::array<util::BgrColor, 52> dark;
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

// Where the window goes while it is dragged by the level strip: the cursor less the
// anchor and the strip's offset of 3, kept on the screen (lower bound first, then upper).
QPoint dragTarget(QPoint cursor, std::int32_t anchorX, std::int32_t anchorY, QSize screen, QSize window);

// User-visible characters (grapheme clusters) of `text`.
int charCount(const QString& text);
// Up to `count` characters of `text` from the 0-based character `start`.
QString midChars(const QString& text, int start, int count);
// The first `count` (at most) characters of `text`, one string each.
QStringList splitChars(const QString& text, int count);
// `text` cut to at most `count` characters.
inline QString leftChars(const QString& text, int count) { return midChars(text, 0, count); }

// One tick of the marquee for `title`: a title of up to 8 characters is shown whole; a
// longer one scrolls one character every 4th tick through 9 spaces + title + 8 spaces.
// `offset` is the 0-based start of the window into that padded title, `delay` the ticks
// since the last scroll step. `display` gets the title while it is short, and the window
// of the padded title at every scroll step.
void marqueeTick(const QString& title, std::uint16_t& offset, std::uint16_t& delay, QString& display);

// The display text of a module position (order in the low word, row in the high word):
// "005x012", cut to 9 characters.
QString modulePositionText(DWORD position);
// position of a stream position in bytes: units of 1000 bytes.
std::int32_t streamPositionValue(DWORD bytes);

}  // namespace tavro::player
