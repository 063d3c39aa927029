// The skin sheets the face and the level meter are drawn from: the built-in sheet, and
// the active one, which is the built-in sheet or a bitmap file read as a sheet. Also the
// sources of both.
#pragma once

#include <QImage>
#include <QString>

namespace tavro::testing {
class SkinSheetsProbe;
}

namespace tavro::player {

// The built-in skin sheet, 159 x 96, RGB32.
QImage builtInSkinSheet();
// Reads a bitmap file as an RGB32 sheet; throws std::runtime_error with the loader's
// message when the file cannot be read, is not a bitmap or is cut short.
QImage loadBitmapFile(const QString& path);

class SkinSheets {
 public:
  // Reads the built-in sheet, once the program's resources are registered.
  void readBuiltIn() { builtIn_ = builtInSkinSheet(); }
  const QImage& builtIn() const { return builtIn_; }
  // The sheet the face is drawn from; none until the first show chooses one.
  const QImage& active() const { return active_; }
  void useBuiltIn() { active_ = builtIn_; }
  // Makes the bitmap file at `path` the active sheet; throws as loadBitmapFile does,
  // before anything changes.
  void load(const QString& path) { active_ = loadBitmapFile(path); }

 private:
  friend class tavro::testing::SkinSheetsProbe;

  QImage builtIn_;
  QImage active_;
};

}  // namespace tavro::player
