// The level strip: the child widget at (3, 3) of the face that shows the level meter. It
// puts the face view's finished meter buffer on screen and hands its events to the
// handlers the main window gives it.
#pragma once

#include <QPainter>
#include <QPoint>
#include <QWidget>
#include <functional>

#include "player/mouse_button.h"

namespace tavro::player {

class FaceView;

class LevelStrip : public QWidget {
  Q_OBJECT
 public:
  struct Handlers {
    // Any event but a paint, before and after it is handled.
    std::function<void()> anyEvent;
    // A press and a release at a point of the strip.
    std::function<void(MouseButton, int x, int y)> pressed;
    std::function<void(MouseButton, int x, int y)> released;
    // A left double click.
    std::function<void()> doubleClicked;
    // The popup menu asked for at a point of the screen.
    std::function<void(QPoint)> menu;
    // The wheel turned.
    std::function<void(QPoint angleDelta, bool inverted)> wheel;
    // Paints the window's device pixels under a region of the window itself, where the
    // desktop's scale calls for it (true), before the strip paints its meter.
    std::function<bool(QPainter&, const QRegion&)> paint;
  };

  LevelStrip(const FaceView& view, Handlers handlers, QWidget* parent);

 protected:
  // Its events wake the window's resting tick as the window's own do.
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  const FaceView& view_;
  Handlers handlers_;
};

}  // namespace tavro::player
