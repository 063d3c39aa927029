// The level strip: the child widget at (3, 3) of the face that shows the level meter. It
// puts the face view's finished meter buffer on screen and hands its events to the
// handlers the main window gives it. LevelStripPanel holds it in the face, with the peaks
// it shows and the drag of the window it began.
#pragma once

#include <QPainter>
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "player/logic/meter_levels.h"
#include "player/mouse_button.h"

namespace tavro::testing {
class LevelStripPanelProbe;
}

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

// The level strip as the face holds it: a panel at the meter's place of the face with the
// strip filling it, the peaks 0..128 the meter shows (the tick samples them), and the
// drag of the window that a left press in the strip begins, anchored at the press.
class LevelStripPanel {
 public:
  // The panel, a child of `window`, and the strip in it, at one window pixel a face pixel.
  LevelStripPanel(QWidget& window, const FaceView& view, LevelStrip::Handlers handlers);
  // The strip goes first: its events reach its handlers as long as it lives.
  ~LevelStripPanel();
  LevelStripPanel(const LevelStripPanel&) = delete;
  LevelStripPanel& operator=(const LevelStripPanel&) = delete;

  QWidget* panel() const { return panel_; }
  LevelStrip* strip() const { return strip_; }
  // Places the panel at `panel`, a rectangle of the window, the strip filling it.
  void place(const QRect& panel);

  Levels levels() const { return levels_; }
  void setLevels(Levels levels) { levels_ = levels; }

  // The press the window is dragged by; none while its x is 0 (a press in the first
  // column drags nothing).
  std::int32_t dragAnchorX() const { return dragAnchorX_; }
  std::int32_t dragAnchorY() const { return dragAnchorY_; }
  bool dragging() const { return dragAnchorX_ != 0; }
  void beginDrag(int x, int y) {
    dragAnchorX_ = x;
    dragAnchorY_ = y;
  }
  void endDrag() { beginDrag(0, 0); }

 private:
  friend class tavro::testing::LevelStripPanelProbe;

  QWidget* panel_ = nullptr;
  LevelStrip* strip_ = nullptr;
  Levels levels_{0, 0};
  std::int32_t dragAnchorX_ = 0;
  std::int32_t dragAnchorY_ = 0;
};

}  // namespace tavro::player
