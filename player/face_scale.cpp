// The face's scale: "Tamaño" in the "Configuración" menu, remembered as "Escala" in the
// "GUI" section, draws each face pixel as a square of whole logical pixels where the
// desktop does not scale the face by itself. Everything the face does is worked out in
// face pixels; only the window's geometry, its painting and the mouse's points are scaled.
#include "player/logic/face_scale.h"

#include <QGuiApplication>
#include <QScreen>

#include "player/logic/face_layout.h"
#include "player/main_window.h"
#include "player/popup_menu.h"
#include "player/settings_keys.h"

namespace tavro::player {

void MainWindow::setFaceScale(int scale) {
  settings_.file()->writeInteger(keys::kGui, keys::kEscala, tavro::player::validFaceScale(scale));
  applyFaceScale();
}

void MainWindow::applyFaceScale() {
  const qreal ratio = devicePixelRatioF();
  const int scale = tavro::player::validFaceScale(
      settings_.file()->readInteger(keys::kGui, keys::kEscala, tavro::player::defaultFaceScale(ratio)));
  menu_->markSize(scale);
  const int next = tavro::player::faceZoom(scale, ratio);
  if (next == view_.zoom()) return;
  const QRect before = geometry();
  const QSize face = size() / view_.zoom();
  view_.setZoom(next);
  const int zoom = next;
  strip_->place(zoom);
  resize(face * zoom);
  // The bottom-right corner stays put (the docked corner), and the window on the screen.
  move(before.right() + 1 - width(), before.bottom() + 1 - height());
  keepOnScreen();
  // Everything is sent again at the new size.
  view_.sendAllAgain();
  if (!skin_.active().isNull()) composeFace();
  update();
}

QPoint MainWindow::facePoint(QPoint logical) const {
  const int zoom = view_.zoom();
  if (zoom == 1) return logical;
  return {tavro::player::toFacePixel(logical.x(), zoom), tavro::player::toFacePixel(logical.y(), zoom)};
}

}  // namespace tavro::player
