// The level strip's events, each handed to the main window's handler for it.
#include "player/level_strip.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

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

void LevelStrip::paintEvent(QPaintEvent*) {
  if (window_.state.meterBuffer.isNull()) return;
  QPainter painter(this);
  // At the face's zoom each meter pixel is a square of whole pixels (no smoothing).
  painter.drawImage(QRect(QPoint(0, 0), window_.state.meterBuffer.size() * window_.zoom),
                    window_.state.meterBuffer);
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
