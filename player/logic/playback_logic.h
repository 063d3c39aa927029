// The arithmetic behind loading, seeking, the volume slot and the height toggle, as free
// functions a test calls without a window. Path routines take the separator: '\\' gives
// the Windows forms (where ':' also ends a directory part), '/' the Linux ones.
#pragma once

#include <QString>
#include <cstdint>

#include "audio/layer.h"

namespace tavro::player {

// Everything after the last separator (util::directoryOf is everything up to it).
QString fileNameOf(const QString& path, QChar sep);
// The file-name part from its last '.', the dot included; empty when it has no dot.
QString extensionOf(const QString& path, QChar sep);
// `text` with the letters a to z turned to upper case; every other character unchanged.
QString upperAscii(const QString& text);
// The file-name part without its extension: the title of a track that has none of its own.
QString titleFromFileName(const QString& path, QChar sep);
// True when the path names a playlist (extension ".PLX" in any case).
bool isPlaylistPath(const QString& path, QChar sep);

// The volume for a press or drag at face row `y` of the volume slot: 100 - 2 * (y - 3)
// in unsigned 16-bit arithmetic (row 4 gives 98, row 53 gives 0).
std::uint16_t volumeFromRow(int y);

// The position for a press or drag at face column `x` of the position bar:
// (x - 34) * length div 99, truncated toward zero (column 34 gives 0, 133 gives length).
std::int32_t seekPositionFromColumn(int x, std::int32_t length);
// The library position for `position`: bytes (units of 1000) for a stream, order
// `position` at row 0 for a module.
DWORD seekTarget(bool module, std::int32_t position);

// Window height and top after the height toggle.
struct ToggledGeometry {
  int height;
  int top;
};
// Collapses a face taller than 58 rows to 58 keeping its top; otherwise grows it to
// 115 rows, moving it up when it would pass the bottom of a screen `screenHeight` high.
// Heights and top in logical pixels of a face drawn at `zoom` pixels a face pixel.
ToggledGeometry toggledHeight(int height, int top, int screenHeight, int zoom = 1);

}  // namespace tavro::player
