// The skin sheets' sources (see skin_sheets.h).
#include "player/skin_sheets.h"

#include <QImageReader>
#include <stdexcept>

#include "util/bitmap_file.h"

namespace tavro::player {

QImage builtInSkinSheet() {
  // Read as the bitmap it is: a reader left to guess the format loads every image format
  // plugin installed to ask each of them, and each stays mapped for the program's life.
  QImageReader reader(QStringLiteral(":/tavro/skin.bmp"), "bmp");
  reader.setAutoDetectImageFormat(false);
  return reader.read().convertToFormat(QImage::Format_RGB32);
}

QImage loadBitmapFile(const QString& path) {
  // The file's headers are checked against its length before it is decoded: a bitmap
  // cut short is refused, not shown with whatever memory held in place of its pixels.
  util::BitmapFile file = util::readBitmapFile(path);
  if (file.image.isNull()) throw std::runtime_error(file.error.toStdString());
  return file.image;
}

}  // namespace tavro::player
