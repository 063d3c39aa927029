// The level strip: the child widget at (3, 3) of the face that shows the level meter. It
// puts the main window's finished meter buffer on screen and hands its mouse to the
// window's strip handlers.
#pragma once

#include <QWidget>

namespace tavro::player {

class MainWindow;

class LevelStrip : public QWidget {
  Q_OBJECT
 public:
  LevelStrip(MainWindow& window, QWidget* parent);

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

}  // namespace tavro::player
