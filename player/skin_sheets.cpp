// The skin sheets' sources (see skin_sheets.h).
#include "player/skin_sheets.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <stdexcept>

namespace tavro::player {

namespace {

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

}  // namespace

QImage builtInSkinSheet() {
  // Read as the bitmap it is: a reader left to guess the format loads every image format
  // plugin installed to ask each of them, and each stays mapped for the program's life.
  QImageReader reader(QStringLiteral(":/tavro/skin.bmp"), "bmp");
  reader.setAutoDetectImageFormat(false);
  return reader.read().convertToFormat(QImage::Format_RGB32);
}

QImage loadBitmapFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    fail(QStringLiteral("No se puede abrir el archivo %1").arg(QDir::toNativeSeparators(path)));
  }
  // Bitmaps only, whatever the file's contents look like otherwise; an image too large
  // for the reader's allocation limit is refused as invalid too.
  QImageReader reader(&file, "bmp");
  reader.setAutoDetectImageFormat(false);
  QImage image = reader.read();
  if (image.isNull()) fail(QStringLiteral("El archivo no es un mapa de bits válido"));
  return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace tavro::player
