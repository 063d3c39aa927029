// A counter of what reaches the window, for the tests and the tick benchmark.
#pragma once

#include <QEvent>
#include <QObject>

#include "tests/support/main_window_probe.h"

namespace tavro::testing {

// Counts what reaches the window from the time it is made (or reset): the paint events
// of the window and of the level strip, and the compositor's transfers.
class TransferCounter : public QObject {
 public:
  explicit TransferCounter(MainWindow& w) : window_(w), start_(inside(w).transfers()) {
    w.installEventFilter(this);
    inside(w).levelStrip()->installEventFilter(this);
  }
  int count() const { return paints_ + static_cast<int>(inside(window_).transfers() - start_); }
  void reset() {
    paints_ = 0;
    start_ = inside(window_).transfers();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints_;
    return false;
  }

 private:
  MainWindow& window_;
  unsigned start_;
  int paints_ = 0;
};

}  // namespace tavro::testing
