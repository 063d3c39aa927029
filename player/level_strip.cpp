// The level strip's events, each handed to the main window's handler for it.
#include "player/level_strip.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include "player/exception_box.h"
#include "player/face_view.h"
#include "player/logic/face_layout.h"

namespace tavro::player {

LevelStrip::LevelStrip(const FaceView& view, Handlers handlers, QWidget* parent)
    : QWidget(parent), view_(view), handlers_(std::move(handlers)) {
  // Qt no longer erases the background before a paint, so pixels that paintEvent leaves undrawn
  // are not cleared first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::PointingHandCursor);
}

bool LevelStrip::event(QEvent* event) {
  // Paints bypass anyEvent: it wakes the resting tick, and the repaints a tick causes would
  // otherwise count as activity and keep waking it.
  if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) return QWidget::event(event);
  runHandler([this] { handlers_.anyEvent(); });
  const bool handled = QWidget::event(event);
  runHandler([this] { handlers_.anyEvent(); });
  return handled;
}

void LevelStrip::paintEvent(QPaintEvent* event) {
  const QImage& meter = view_.meter();
  if (meter.isNull()) return;
  QPainter painter(this);
  // The handler works in window coordinates, so the strip's region is shifted by its offset in the
  // window; true means it has drawn everything.
  if (handlers_.paint && handlers_.paint(painter, event->region().translated(mapTo(window(), QPoint(0, 0)))))
    return;
  const int zoom = view_.zoom();
  // What the event asks for, rectangle by rectangle: a tick sends only the moving tops of
  // the columns. At the face's zoom each meter pixel is a square of whole pixels (no
  // smoothing: Qt takes the nearest pixel).
  for (const QRect& r : event->region()) {
    if (zoom == 1) {
      painter.drawImage(r.topLeft(), meter, r);
      continue;
    }
    // Widens the rectangle to whole meter pixels. At zoom 2, columns 3 to 6 divide to meter
    // columns 1 to 3, which are drawn over columns 2 to 7; the excess is clipped to the event's
    // region.
    const QRect source(QPoint(r.left() / zoom, r.top() / zoom), QPoint(r.right() / zoom, r.bottom() / zoom));
    painter.drawImage(QRect(source.topLeft() * zoom, source.size() * zoom), meter, source);
  }
}

void LevelStrip::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  runHandler([&] { handlers_.pressed(mouseButtonOf(event->button()), p.x(), p.y()); });
}

void LevelStrip::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  runHandler([&] { handlers_.released(mouseButtonOf(event->button()), p.x(), p.y()); });
}

void LevelStrip::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    runHandler([this] { handlers_.doubleClicked(); });
  } else {
    // Qt sends a double click in place of the second press, so for other buttons it is passed on
    // as a press and quick clicks are not lost.
    mousePressEvent(event);
  }
}

void LevelStrip::contextMenuEvent(QContextMenuEvent* event) { handlers_.menu(event->globalPos()); }

void LevelStrip::wheelEvent(QWheelEvent* event) {
  // Accepting stops Qt from passing the wheel on to the parent widgets.
  event->accept();
  runHandler([&] { handlers_.wheel(event->angleDelta(), event->inverted()); });
}

LevelStripPanel::LevelStripPanel(QWidget& window, const FaceView& view, LevelStrip::Handlers handlers) {
  panel_ = new QWidget(&window);
  panel_->setObjectName(QStringLiteral("meterPanel"));
  strip_ = new LevelStrip(view, std::move(handlers), panel_);
  strip_->setObjectName(QStringLiteral("levelStrip"));
  place(QRect(layout::kMeter.x, layout::kMeter.y, layout::kMeter.w, layout::kMeter.h));
}

// Deleting the strip also removes it from panel_'s children, so it is not deleted twice. The panel
// stays with the window, which must still be holding it when this runs.
LevelStripPanel::~LevelStripPanel() { delete strip_; }

void LevelStripPanel::place(const QRect& panel) {
  panel_->setGeometry(panel);
  strip_->setGeometry(QRect(QPoint(0, 0), panel_->size()));
}

}  // namespace tavro::player
