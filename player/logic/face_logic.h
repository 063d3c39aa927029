// The arithmetic of the face and the refresh tick as plain functions: fill sizes, text
// placement, the window drag and the position texts. MainWindow's handlers glue these to
// the widgets; the meter's arithmetic is in meter_levels.h, the marquee's in marquee.h.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "audio/layer.h"
#include "player/logic/face_elements.h"
#include "player/logic/face_layout.h"
#include "player/logic/marquee.h"
#include "player/logic/meter_levels.h"

namespace tavro::player {

using layout::SheetCopy;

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

// Where the window goes while it is dragged by the level strip: the cursor less the
// anchor and the strip's offset of 3 (face pixels of `zoom` logical pixels), kept on the
// screen (lower bound first, then upper).
QPoint dragTarget(QPoint cursor, std::int32_t anchorX, std::int32_t anchorY, QSize screen, QSize window,
                  int zoom = 1);

// The display text of a module position (order in the low word, row in the high word):
// "005x012", cut to 9 characters.
QString modulePositionText(DWORD position);
// The decimal text of `value`, padded with leading zeros to at least 3 characters.
QString zeroPadded3(int value);
// Bytes per unit of position and length for streams.
constexpr std::uint16_t kBytesPerUnit = 1000;
// position of a stream position in bytes: units of 1000 bytes.
std::int32_t streamPositionValue(DWORD bytes);

}  // namespace tavro::player
