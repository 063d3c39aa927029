// The face's scale: "Tamaño" in the "Configuración" menu, remembered as "Escala" in the
// "GUI" section, draws each face pixel as a square of whole device pixels. Everything the
// face does is worked out in face pixels; only the window's geometry, its painting and
// the mouse's points are scaled. On a whole desktop ratio the squares are whole logical
// pixels that Qt paints; on a fractional one Qt's logical pixels fall on 1 or 2 device
// pixels in turn, so the window is placed from the screen's device pixels and the face put
// on its backing store pixel for pixel. Where Qt's rounding gives the window no logical
// size of the face's exact device size, the window is a pixel or two larger on its left or
// top, and on X11 that sliver is cut from the window's shape.
#include "player/logic/face_scale.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QBackingStore>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "player/level_strip.h"
#include "player/logic/face_layout.h"
#include "player/logic/face_logic.h"
#include "player/main_window.h"
#include "player/popup_menu.h"
#include "player/settings_keys.h"

namespace tavro::player {

namespace {

xcb_connection_t* x11Connection() {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

// The window's bounding shape becomes `shown` (window device pixels), where the server
// has the SHAPE extension.
void shapeWindow(QWidget& window, QRect shown) {
  xcb_connection_t* connection = x11Connection();
  if (connection == nullptr) return;
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shape_id);
  if (extension == nullptr || !extension->present) return;
  const xcb_rectangle_t rectangle{std::int16_t(shown.x()), std::int16_t(shown.y()),
                                  std::uint16_t(shown.width()), std::uint16_t(shown.height())};
  xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                       xcb_window_t(window.winId()), 0, 0, 1, &rectangle);
  xcb_flush(connection);
}

// The logical rectangle whose device pixels cover `device` however Qt rounds it.
QRect covering(QRect device, qreal ratio) {
  return QRect(QPoint(int(std::floor(device.left() / ratio)), int(std::floor(device.top() / ratio))),
               QPoint(int(std::ceil((device.right() + 1) / ratio)) - 1,
                      int(std::ceil((device.bottom() + 1) / ratio)) - 1));
}

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The largest logical position that keeps a window of `size` device pixels at or before
// device pixel `end` (negative for a window larger than that).
int lastPosition(int end, int size, qreal ratio) {
  int position = int(std::floor((end - size) / ratio)) + 1;
  while (toDevice(position, ratio) + size > end) --position;
  return position;
}

}  // namespace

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
  const int block = tavro::player::faceBlock(scale, ratio);
  if (next == view_.zoom() && block == shownBlock()) return;
  // The face's bottom-right corner stays put (the docked corner), the window on the
  // screen.
  const QSize face = shownFace();
  const QPoint end = QPoint(toDevice(x(), ratio), toDevice(y(), ratio)) + faceLead() +
                     QPoint(face.width(), face.height()) * shownBlock();
  view_.setZoom(next);
  placeFace(face, end, block);
  keepOnScreen();
  // Everything is sent again at the new size.
  view_.sendAllAgain();
  if (!skin_.active().isNull()) composeFace();
  update();
}

QSize MainWindow::shownFace() const {
  const int zoom = view_.zoom();
  return {width() > layout::kCompactWidth * zoom ? layout::kFaceWidth : layout::kCompactWidth,
          height() > layout::kFaceHeight * zoom ? layout::kExpandedHeight : layout::kFaceHeight};
}

int MainWindow::shownBlock() const {
  const qreal ratio = devicePixelRatioF();
  if (tavro::player::wholeRatio(ratio)) return view_.zoom() * qRound(ratio);
  // The sliver is a few pixels, less than a face pixel's column of the compact face.
  return std::max(1, toDevice(width(), ratio) / shownFace().width());
}

QPoint MainWindow::faceLead() const {
  const qreal ratio = devicePixelRatioF();
  const QSize face = shownFace() * shownBlock();
  return {std::max(0, toDevice(width(), ratio) - face.width()),
          std::max(0, toDevice(height(), ratio) - face.height())};
}

QSize MainWindow::screenDevicePixels() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  const qreal ratio = devicePixelRatioF();
  // On X11 the root window's size; Qt's logical screen is rounded from it and may stand
  // a device pixel past it.
  xcb_connection_t* connection = x11Connection();
  if (connection != nullptr && QGuiApplication::screens().size() == 1) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr);
    const QSize size = reply != nullptr ? QSize(reply->width, reply->height) : QSize();
    std::free(reply);
    if (!size.isEmpty()) return size;
  }
  return {toDevice(screen->geometry().width(), ratio), toDevice(screen->geometry().height(), ratio)};
}

void MainWindow::placeFace(QSize face, QPoint end, int block) {
  const qreal ratio = devicePixelRatioF();
  const QSize screen = screenDevicePixels();
  const bool whole = tavro::player::wholeRatio(ratio);
  const WindowSpan across = spanEndingAt(face.width() * block, end.x(), ratio, screen.width());
  const WindowSpan down = spanEndingAt(face.height() * block, end.y(), ratio, screen.height());
  // The window manager's size hints first, so that it takes the size as it is asked.
  if (!whole) setBaseSize(baseSizeFor(across.size, ratio), baseSizeFor(down.size, ratio));
  setGeometry(across.position, down.position, across.size, down.size);
  const layout::Rect m = layout::kMeter;
  const QRect meter(across.lead + m.x * block, down.lead + m.y * block, m.w * block, m.h * block);
  strip_->place(covering(meter, ratio));
  if (!whole) shapeWindow(*this, QRect(QPoint(across.lead, down.lead), face * block));
}

void MainWindow::resizeFace(QSize face) {
  const qreal ratio = devicePixelRatioF();
  const int block = shownBlock();
  const QSize screen = screenDevicePixels();
  const QPoint topLeft = QPoint(toDevice(x(), ratio), toDevice(y(), ratio)) + faceLead();
  const QPoint end = topLeft + QPoint(face.width(), face.height()) * block;
  placeFace(face, {std::min(end.x(), screen.width()), std::min(end.y(), screen.height())}, block);
}

void MainWindow::keepOnScreen() {
  // A window left outside a screen that shrank could no longer be reached with the
  // mouse: it comes back inside, within the same bounds as a drag (the upper bound
  // applied after the lower one).
  if (QGuiApplication::primaryScreen() == nullptr) return;
  const qreal ratio = devicePixelRatioF();
  const QSize screen = screenDevicePixels();
  const int left = std::min(std::max(x(), 0), lastPosition(screen.width(), toDevice(width(), ratio), ratio));
  const int top = std::min(std::max(y(), 0), lastPosition(screen.height(), toDevice(height(), ratio), ratio));
  if (left != x() || top != y()) move(left, top);
}

QPoint MainWindow::dragPosition(QPoint cursor) const {
  const qreal ratio = devicePixelRatioF();
  const QSize screen = screenDevicePixels();
  // The bounds as a logical screen on which the window's last position is the one that
  // keeps its device pixels on the screen.
  const QSize bounds(lastPosition(screen.width(), toDevice(width(), ratio), ratio) + width(),
                     lastPosition(screen.height(), toDevice(height(), ratio), ratio) + height());
  const QPoint strip = strip_->panel()->pos() - QPoint(layout::kMeter.x, layout::kMeter.y);
  return dragTarget(cursor, strip_->dragAnchorX() + strip.x(), strip_->dragAnchorY() + strip.y(), bounds,
                    size());
}

bool MainWindow::paintDevicePixels(QPainter& painter, const QRegion& region) {
  const qreal ratio = devicePixelRatioF();
  if (tavro::player::wholeRatio(ratio)) return false;
  QBackingStore* store = backingStore();
  QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
  if (device == nullptr || device->devType() != QInternal::Image || painter.paintEngine() == nullptr ||
      painter.paintEngine()->paintDevice() != device)
    return false;
  QImage& image = *static_cast<QImage*>(device);
  if (image.depth() != 32) return false;
  const QImage& face = view_.face();
  const QImage& meter = view_.meter();
  const layout::Rect m = layout::kMeter;
  const int block = shownBlock();
  const QPoint lead = faceLead();
  const QRgb background = palette().window().color().rgb();
  const auto pixelAt = [&](int fx, int fy) -> QRgb {
    if (m.contains(fx, fy) && !meter.isNull()) return meter.pixel(fx - m.x, fy - m.y);
    if (face.rect().contains(fx, fy)) return face.pixel(fx, fy);
    return background;
  };
  for (const QRect& r : region) {
    // A pixel around, for however Qt rounds the region it sends to the screen.
    const QRect pixels =
        QRect(QPoint(int(std::floor(r.left() * ratio)) - 1, int(std::floor(r.top() * ratio)) - 1),
              QPoint(int(std::ceil((r.right() + 1) * ratio)), int(std::ceil((r.bottom() + 1) * ratio)))) &
        image.rect();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      const int fy = floorDiv(y - lead.y(), block);
      for (int x = pixels.left(); x <= pixels.right(); ++x)
        line[x] = pixelAt(floorDiv(x - lead.x(), block), fy) | 0xFF000000u;
    }
  }
  return true;
}

QRegion MainWindow::onWindow(const QRegion& atZoom, QPoint origin, QPoint offset) const {
  const qreal ratio = devicePixelRatioF();
  if (tavro::player::wholeRatio(ratio)) return atZoom;
  const int zoom = view_.zoom();
  const int block = shownBlock();
  const QPoint lead = faceLead();
  QRegion window;
  for (const QRect& r : atZoom) {
    const QRect pixels(QPoint(r.left() / zoom, r.top() / zoom) + origin,
                       QPoint(r.right() / zoom, r.bottom() / zoom) + origin);
    const QRect device(lead + pixels.topLeft() * block, pixels.size() * block);
    window += covering(device, ratio).adjusted(-1, -1, 1, 1).translated(-offset);
  }
  return window;
}

QPoint MainWindow::facePoint(QPoint logical) const {
  const qreal ratio = devicePixelRatioF();
  if (!tavro::player::wholeRatio(ratio)) {
    // The middle of the logical pixel, in device pixels.
    const int block = shownBlock();
    const QPoint lead = faceLead();
    const auto face = [&](int p, int leadPixels) {
      return floorDiv(int(std::floor((p + 0.5) * ratio)) - leadPixels, block);
    };
    return {face(logical.x(), lead.x()), face(logical.y(), lead.y())};
  }
  const int zoom = view_.zoom();
  if (zoom == 1) return logical;
  return {tavro::player::toFacePixel(logical.x(), zoom), tavro::player::toFacePixel(logical.y(), zoom)};
}

}  // namespace tavro::player
