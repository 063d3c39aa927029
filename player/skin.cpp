// The skin sheets and the skin commands.
#include <QImage>
#include <stdexcept>

#include "player/td.h"

QImage BuiltInSkin() { return QImage(QStringLiteral(":/tavro/skin.bmp")).convertToFormat(QImage::Format_RGB32); }
QImage LoadBitmapFile(const QString& path) {  // TODO(face)
  QImage img(path);
  if (img.isNull()) throw std::runtime_error("Bitmap image is not valid");
  return img.convertToFormat(QImage::Format_RGB32);
}
void TD::Predeterminada1Click() {}
void TD::Cargarpiel1Click() {}
void TD::DelSkinClick() {}
void TD::Editarpielpredeterminada1Click() {}
void TD::Copiarpiel1Click() {}
