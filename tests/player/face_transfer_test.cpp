// The face's transfers to the window: each paint sends only what changed since the last
// one, so what the window shows must still be the back buffers after any sequence of
// changes. The window's contents are read back from the offscreen platform.
#include <QBackingStore>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <map>

#include "tests/player/face_test.h"

namespace tavro::testing {
namespace {

// What the window shows now.
QImage OnScreen(MainWindow& w) {
  return QGuiApplication::primaryScreen()->grabWindow(w.winId()).toImage().convertToFormat(
      QImage::Format_RGB32);
}

// Whether the window shows faceBuffer around the level strip and meterBuffer in it.
::testing::AssertionResult ShowsBuffers(MainWindow& w) {
  const QImage screen = OnScreen(w);
  if (screen.size() != w.size()) return ::testing::AssertionFailure() << "no window contents to read";
  const QRect strip = inside(w).meterPanel()->geometry();
  const int width = std::min(w.width(), inside(w).view().faceBuffer().width());
  for (const QRect& r : QRegion(0, 0, width, inside(w).view().faceBuffer().height()).subtracted(strip)) {
    auto shown =
        HoldsRegion(screen, r.x(), r.y(), inside(w).view().faceBuffer(), r.x(), r.y(), r.width(), r.height());
    if (!shown) return shown << " (face)";
  }
  auto meter = HoldsRegion(screen, strip.x(), strip.y(), inside(w).view().meterBuffer(), 0, 0, strip.width(),
                           strip.height());
  if (!meter) return meter << " (level strip)";
  return ::testing::AssertionSuccess();
}

// Where every pixel of `after` differs from `before` (images of one size).
QRegion Differences(const QImage& before, const QImage& after) {
  QRegion changed;
  for (int y = 0; y < after.height(); ++y) {
    for (int x = 0; x < after.width(); ++x) {
      if (before.pixel(x, y) != after.pixel(x, y)) changed += QRect(x, y, 1, 1);
    }
  }
  return changed;
}

// The regions of the paint events of the objects it watches.
class PaintRegions : public QObject {
 public:
  explicit PaintRegions(std::initializer_list<QWidget*> watched) {
    for (QWidget* w : watched) w->installEventFilter(this);
  }
  std::map<QObject*, QRegion> painted;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted[watched] += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};

class FaceTransferTest : public FaceTest {};

// A transfer sends what changed and little more, straight into the window's backing
// store: a change of the level sends the moving tops of the meter's columns and nothing
// of the face; a change of the display's text and of the position sends each where it
// is, not the row between them.
TEST_F(FaceTransferTest, SendsOnlyWhatChanged) {
  MainWindow& w = StartStill();
  inside(w).skin().active() = CoordinateSheet();
  inside(w).playback().length() = 10;
  inside(w).display().text() = QStringLiteral("000x000");
  inside(w).stripPanel().levels().left = 90;
  inside(w).stripPanel().levels().right = 90;
  inside(w).paintMeter();
  inside(w).composeFace();
  QCoreApplication::processEvents();

  // Marks put on the window where a change leaves the buffers alone stay there: the
  // strip's top row for a level change, the row between the display and the position bar
  // for a change of both.
  QBackingStore* store = w.backingStore();
  const auto putMark = [&](QPoint at) {
    const QRect mark(at, QSize(1, 1));
    store->beginPaint(mark);
    static_cast<QImage*>(store->paintDevice())->setPixel(at, 0xFF123456u);
    store->endPaint();
    store->flush(mark, w.windowHandle());
    ASSERT_EQ(OnScreen(w).pixel(at), 0xFF123456u);
  };
  // Every changed pixel of `before` shows on the window as `now` (at `offset`) has it.
  const auto showsChanges = [&](const QImage& before, const QImage& now, QPoint offset) {
    const QRegion changes = Differences(before, now);
    EXPECT_FALSE(changes.isEmpty());
    const QImage shown = OnScreen(w);
    for (const QRect& r : changes) {
      EXPECT_TRUE(HoldsRegion(shown, offset.x() + r.x(), offset.y() + r.y(), now, r.x(), r.y(), r.width(),
                              r.height()));
    }
    return changes;
  };

  const QPoint strip = inside(w).meterPanel()->geometry().topLeft();
  putMark(strip);
  const QImage meterBefore = inside(w).view().meterBuffer().copy();
  PaintRegions levels{&w, inside(w).levelStrip()};
  inside(w).stripPanel().levels().left = 100;
  inside(w).stripPanel().levels().right = 80;
  inside(w).paintMeter();
  inside(w).composeFace();
  const QRegion meterChanges = showsChanges(meterBefore, inside(w).view().meterBuffer(), strip);
  ASSERT_FALSE(meterChanges.intersects(QRect(0, 0, player::layout::kMeter.w, 1)));
  EXPECT_EQ(OnScreen(w).pixel(strip), 0xFF123456u) << "the strip's unchanged top row sent again";
  // Straight into the window's backing store: no paint event of the face or the strip.
  EXPECT_TRUE(levels.painted.empty());

  const int between = player::layout::kDisplayWindow.y + player::layout::kDisplayWindow.h;
  ASSERT_LT(between, player::layout::kPositionBar.y);
  const QPoint gap(player::layout::kDisplayWindow.x + 10, between);
  putMark(gap);
  const QImage faceBefore = inside(w).view().faceBuffer().copy();
  PaintRegions face{&w, inside(w).levelStrip()};
  inside(w).display().text() = QStringLiteral("001x012");
  inside(w).playback().position() = 7;
  inside(w).composeFace();
  const QRegion faceChanges = showsChanges(faceBefore, inside(w).view().faceBuffer(), QPoint(0, 0));
  ASSERT_FALSE(faceChanges.intersects(QRect(0, between, w.width(), 1)));
  EXPECT_EQ(OnScreen(w).pixel(gap), 0xFF123456u) << "the unchanged row " << between << " sent again";
  EXPECT_TRUE(face.painted.empty());

  // The marks go with the next full paint.
  w.repaint();
  inside(w).levelStrip()->repaint();
  EXPECT_TRUE(ShowsBuffers(w));
}

TEST_F(FaceTransferTest, WindowFollowsEveryChange) {
  MainWindow& w = StartStill();
  inside(w).skin().active() = CoordinateSheet();
  inside(w).playback().length() = 10;
  inside(w).display().text() = QStringLiteral("000x000");
  // Each step changes the state as a tick or a command would, then paints as the tick
  // does: the meter first, the face last.
  struct Step {
    const char* what;
    std::function<void(MainWindow&)> change;
  };
  const Step steps[] = {
      {"first paint", [](MainWindow&) {}},
      {"display text", [](MainWindow& t) { inside(t).display().text() = QStringLiteral("001x012"); }},
      {"left level", [](MainWindow& t) { inside(t).stripPanel().levels().left = 90; }},
      {"nothing", [](MainWindow&) {}},
      {"right level and position",
       [](MainWindow& t) {
         inside(t).stripPanel().levels().right = 40;
         inside(t).playback().position() = 7;
       }},
      {"volume", [](MainWindow& t) { inside(t).playback().volume() = 55; }},
      {"silence",
       [](MainWindow& t) {
         inside(t).stripPanel().levels().left = 0;
         inside(t).stripPanel().levels().right = 0;
       }},
      {"skin", [](MainWindow& t) { inside(t).skin().active() = inside(t).skin().builtIn(); }},
      {"compact", [](MainWindow& t) { t.resize(32, 58); }},
      {"level while compact", [](MainWindow& t) { inside(t).stripPanel().levels().left = 128; }},
      {"wide again", [](MainWindow& t) { t.resize(136, 58); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(w);
    QCoreApplication::processEvents();  // a resize is painted by Qt first
    inside(w).paintMeter();
    inside(w).composeFace();
    EXPECT_TRUE(ShowsBuffers(w));
  }
}

}  // namespace
}  // namespace tavro::testing
