// The level strip's events, each handed to the main window's handler for it.
#include "player/level_strip.h"

#include <QBackingStore>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>
#include <cstring>

#include "player/exception_box.h"
#include "player/main_window.h"

using tavro::player::mouseButtonOf;
using tavro::player::runHandler;

LevelStrip::LevelStrip(MainWindow& window, QWidget* parent) : QWidget(parent), window_(window) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::PointingHandCursor);
}

bool LevelStrip::event(QEvent* event) {
  if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) return QWidget::event(event);
  runHandler([this] { window_.wakeTick(); });
  const bool handled = QWidget::event(event);
  runHandler([this] { window_.wakeTick(); });
  return handled;
}

void LevelStrip::paintEvent(QPaintEvent* event) {
  const QImage& meter = window_.state.meterBuffer;
  if (meter.isNull()) return;
  const int zoom = window_.zoom;
  QPainter painter(this);
  // What the event asks for, rectangle by rectangle: a tick sends only the moving tops of
  // the columns. At the face's zoom each meter pixel is a square of whole pixels (no
  // smoothing: Qt takes the nearest pixel).
  for (const QRect& r : event->region()) {
    if (zoom == 1) {
      painter.drawImage(r.topLeft(), meter, r);
      continue;
    }
    const QRect source(QPoint(r.left() / zoom, r.top() / zoom), QPoint(r.right() / zoom, r.bottom() / zoom));
    painter.drawImage(QRect(source.topLeft() * zoom, source.size() * zoom), meter, source);
  }
}

void LevelStrip::sendMeter(const QRegion& region) {
  const QImage& meter = window_.state.meterBuffer;
  QBackingStore* store = backingStore();
  QWindow* shown = window()->windowHandle();
  const bool direct = store != nullptr && shown != nullptr && shown->isExposed() && isVisible() &&
                      window_.zoom == 1 && meter.format() == QImage::Format_RGB32;
  const QPoint offset = mapTo(window(), QPoint(0, 0));
  const QRegion onWindow = region.translated(offset);
  if (direct) {
    store->beginPaint(onWindow);
    QPaintDevice* device = store->paintDevice();
    auto* image =
        device != nullptr && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    // Pixels the window's image takes as they are: 32 bits, opaque, one a logical pixel.
    const bool takes =
        image != nullptr && image->devicePixelRatio() == 1 &&
        (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32_Premultiplied) &&
        image->rect().contains(onWindow.boundingRect());
    if (takes) {
      for (const QRect& r : region) {
        const std::size_t bytes = static_cast<std::size_t>(r.width()) * sizeof(QRgb);
        for (int y = r.top(); y <= r.bottom(); ++y) {
          std::memcpy(image->scanLine(y + offset.y()) + (r.left() + offset.x()) * sizeof(QRgb),
                      meter.constScanLine(y) + r.left() * sizeof(QRgb), bytes);
        }
      }
    }
    store->endPaint();
    if (takes) {
      store->flush(onWindow, shown);
      return;
    }
  }
  repaint(region);
}

void LevelStrip::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  runHandler([&] { window_.stripPressed(mouseButtonOf(event->button()), p.x(), p.y()); });
}

void LevelStrip::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  runHandler([&] { window_.stripReleased(mouseButtonOf(event->button()), p.x(), p.y()); });
}

void LevelStrip::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    runHandler([this] { window_.toggleWidth(); });
  } else {
    mousePressEvent(event);
  }
}

void LevelStrip::contextMenuEvent(QContextMenuEvent* event) {
  if (window_.popupMenu != nullptr) window_.popupMenu->popup(event->globalPos());
}

void LevelStrip::wheelEvent(QWheelEvent* event) {
  event->accept();
  runHandler([&] { window_.wheelTurned(event->angleDelta(), event->inverted()); });
}
