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

#include "player/main_window.h"
#include "player/ui_seam.h"
#include "util/paths.h"

using tavro::player::ui;

namespace {

const QString kExportName = QStringLiteral("TAVRO_SKIN.BMP");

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

void MainWindow::useBuiltInSkin() {
  state.settings->writeString(keys::kGui, keys::kPiel, keys::kSinPiel);
  activeSheet.picture = builtInSheet.picture;
  composeFace();
}

void MainWindow::loadSkin() {
  const QString chosen = ui().openPicture(this);
  if (chosen.isEmpty()) return;
  const QString path = QFileInfo(chosen).absoluteFilePath();
  // Throws before anything changes when the file is not a bitmap.
  activeSheet.picture = loadBitmapFile(path);
  state.settings->writeString(keys::kGui, keys::kPiel, path);
  composeFace();
}

void MainWindow::toggleSkinColors() {
  skinColorsAction->setChecked(!skinColorsAction->isChecked());
  state.settings->writeBool(keys::kGui, keys::kBarraPiel, skinColorsAction->isChecked());
}

void MainWindow::exportBuiltInSkin() {
  const QString path = tavro::util::withTrailingSeparator(appDir, u'/') + kExportName;
  // Written beside and renamed over an existing file, so that a failed export never
  // leaves half a bitmap behind.
  QSaveFile file(path);
  const bool saved =
      file.open(QIODevice::WriteOnly) &&
      QImageWriter(&file, "bmp").write(builtInSheet.picture.convertToFormat(QImage::Format_RGB888)) &&
      file.commit();
  if (!saved) fail(QStringLiteral("No se puede escribir el archivo %1").arg(QDir::toNativeSeparators(path)));
}

void MainWindow::copySkin() { QGuiApplication::clipboard()->setImage(activeSheet.picture); }
