// The skin sheets and the skin commands: the built-in sheet, loading a sheet from a
// bitmap file, going back to the built-in one, the meter's colour source, exporting the
// built-in sheet and copying the active one to the clipboard.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <stdexcept>

#include "player/td.h"
#include "player/ui_seam.h"
#include "util/paths.h"

using tavro::player::Ui;

namespace {

const QString kExportName = QStringLiteral("TAVRO_SKIN.BMP");

[[noreturn]] void Fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

}  // namespace

QImage BuiltInSkin() {
  // Read as the bitmap it is: a reader left to guess the format loads every image format
  // plugin installed to ask each of them, and each stays mapped for the program's life.
  QImageReader reader(QStringLiteral(":/tavro/skin.bmp"), "bmp");
  reader.setAutoDetectImageFormat(false);
  return reader.read().convertToFormat(QImage::Format_RGB32);
}

QImage LoadBitmapFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Fail(QStringLiteral("No se puede abrir el archivo %1").arg(QDir::toNativeSeparators(path)));
  }
  // Bitmaps only, whatever the file's contents look like otherwise; an image too large
  // for the reader's allocation limit is refused as invalid too.
  QImageReader reader(&file, "bmp");
  reader.setAutoDetectImageFormat(false);
  QImage image = reader.read();
  if (image.isNull()) Fail(QStringLiteral("El archivo no es un mapa de bits válido"));
  return image.convertToFormat(QImage::Format_RGB32);
}

void TD::Predeterminada1Click() {
  S.Settings->writeString(keys::kGui, keys::kPiel, keys::kSinPiel);
  BGI.Picture = Skin.Picture;
  FormPaint();
}

void TD::Cargarpiel1Click() {
  const QString chosen = Ui().OpenPicture(this);
  if (chosen.isEmpty()) return;
  const QString path = QFileInfo(chosen).absoluteFilePath();
  // Throws before anything changes when the file is not a bitmap.
  BGI.Picture = LoadBitmapFile(path);
  S.Settings->writeString(keys::kGui, keys::kPiel, path);
  FormPaint();
}

void TD::DelSkinClick() {
  DelSkin->setChecked(!DelSkin->isChecked());
  S.Settings->writeBool(keys::kGui, keys::kBarraPiel, DelSkin->isChecked());
}

void TD::Editarpielpredeterminada1Click() {
  const QString path = tavro::util::withTrailingSeparator(AppDir, u'/') + kExportName;
  // Written beside and renamed over an existing file, so that a failed export never
  // leaves half a bitmap behind.
  QSaveFile file(path);
  const bool saved = file.open(QIODevice::WriteOnly) &&
                     QImageWriter(&file, "bmp").write(Skin.Picture.convertToFormat(QImage::Format_RGB888)) &&
                     file.commit();
  if (!saved) Fail(QStringLiteral("No se puede escribir el archivo %1").arg(QDir::toNativeSeparators(path)));
}

void TD::Copiarpiel1Click() { QGuiApplication::clipboard()->setImage(BGI.Picture); }
