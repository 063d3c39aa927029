// The level strip: the child widget at (3, 3) of the face that shows the level meter. It
// puts the main window's finished meter buffer on screen and hands its mouse to the
// window's strip handlers.
#pragma once

#include <QWidget>

class MainWindow;

class LevelStrip : public QWidget {
  Q_OBJECT
 public:
  LevelStrip(MainWindow& window, QWidget* parent);

  // Puts `region` (strip pixels) of the meter buffer on screen at once. Where it can, it
  // copies those pixels straight into the window's backing store and flushes them, with
  // no paint event and no painter: a tick of a playing track that changed only the meter
  // costs little more than the transfer itself. Else (the window not exposed, a face or
  // desktop scale, a backing store of another kind) it repaints them.
  void sendMeter(const QRegion& region);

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
  MainWindow& window_;
};
