// The skin commands: loading a sheet from a bitmap file, going back to the built-in one,
// the meter's colour source, exporting the built-in sheet and copying the active one to
// the clipboard.
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <stdexcept>

#include "player/main_window.h"
#include "player/popup_menu.h"
#include "player/settings_keys.h"
#include "player/skin_sheets.h"
#include "player/ui_seam.h"
#include "util/paths.h"
#include "util/settings_folder.h"

namespace tavro::player {

namespace {

const QString kExportName = QStringLiteral("TAVRO_SKIN.BMP");

}  // namespace

void MainWindow::useBuiltInSkin() {
  settings_.file()->writeString(keys::kGui, keys::kPiel, keys::kSinPiel);
  skin_.useBuiltIn();
  composeFace();
}

void MainWindow::loadSkin() {
  const QString chosen = ui().openPicture(this);
  if (chosen.isEmpty()) return;
  const QString path = QFileInfo(chosen).absoluteFilePath();
  // Throws before anything changes when the file is not a bitmap.
  skin_.load(path);
  settings_.file()->writeString(keys::kGui, keys::kPiel, path);
  composeFace();
}

void MainWindow::toggleSkinColors() {
  const bool on = !menu_->isChecked(PopupMenu::Item::SkinColors);
  menu_->setChecked(PopupMenu::Item::SkinColors, on);
  settings_.file()->writeBool(keys::kGui, keys::kBarraPiel, on);
}

void MainWindow::exportBuiltInSkin() {
  const QString path = tavro::util::withTrailingSeparator(settings_.folder(), u'/') + kExportName;
  tavro::util::makeSettingsFolder(settings_.folder());
  // Written beside and renamed over an existing file, so that a failed export never
  // leaves half a bitmap behind.
  QSaveFile file(path);
  const bool saved =
      file.open(QIODevice::WriteOnly) &&
      QImageWriter(&file, "bmp").write(skin_.builtIn().convertToFormat(QImage::Format_RGB888)) &&
      file.commit();
  if (!saved) {
    throw std::runtime_error(QStringLiteral("No se puede escribir el archivo %1")
                                 .arg(QDir::toNativeSeparators(path))
                                 .toStdString());
  }
}

void MainWindow::copySkin() { QGuiApplication::clipboard()->setImage(skin_.active()); }

}  // namespace tavro::player
