// The skin sheets' sources: the built-in sheet and a bitmap file read as a sheet.
#pragma once

#include <QImage>
#include <QString>

namespace tavro::player {

// The built-in skin sheet, 159 x 96, RGB32.
QImage builtInSkinSheet();
// Reads a bitmap file as an RGB32 sheet; throws std::runtime_error with the loader's
// message when the file cannot be read, is not a bitmap or is cut short.
QImage loadBitmapFile(const QString& path);

}  // namespace tavro::player
