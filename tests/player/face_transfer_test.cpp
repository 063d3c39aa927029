// The face's transfers to the window: each paint sends only what changed since the last
// one, so what the window shows must still be the back buffers after any sequence of
// changes. The window's contents are read back from the offscreen platform.
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <functional>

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
  const int width = std::min(w.width(), inside(w).state().faceBuffer.width());
  for (const QRect& r : QRegion(0, 0, width, inside(w).state().faceBuffer.height()).subtracted(strip)) {
    auto shown =
        HoldsRegion(screen, r.x(), r.y(), inside(w).state().faceBuffer, r.x(), r.y(), r.width(), r.height());
    if (!shown) return shown << " (face)";
  }
  auto meter = HoldsRegion(screen, strip.x(), strip.y(), inside(w).state().meterBuffer, 0, 0, strip.width(),
                           strip.height());
  if (!meter) return meter << " (level strip)";
  return ::testing::AssertionSuccess();
}

class FaceTransferTest : public FaceTest {};

TEST_F(FaceTransferTest, WindowFollowsEveryChange) {
  MainWindow& w = StartStill();
  inside(w).activeSheet().picture = CoordinateSheet();
  inside(w).state().length = 10;
  inside(w).state().displayText = QStringLiteral("000x000");
  // Each step changes the state as a tick or a command would, then paints as the tick
  // does: the meter first, the face last.
  struct Step {
    const char* what;
    std::function<void(MainWindow&)> change;
  };
  const Step steps[] = {
      {"first paint", [](MainWindow&) {}},
      {"display text", [](MainWindow& t) { inside(t).state().displayText = QStringLiteral("001x012"); }},
      {"left level", [](MainWindow& t) { inside(t).state().levelLeft = 90; }},
      {"nothing", [](MainWindow&) {}},
      {"right level and position",
       [](MainWindow& t) {
         inside(t).state().levelRight = 40;
         inside(t).state().position = 7;
       }},
      {"volume", [](MainWindow& t) { inside(t).state().volume = 55; }},
      {"silence",
       [](MainWindow& t) {
         inside(t).state().levelLeft = 0;
         inside(t).state().levelRight = 0;
       }},
      {"skin", [](MainWindow& t) { inside(t).activeSheet().picture = inside(t).builtInSheet().picture; }},
      {"compact", [](MainWindow& t) { t.resize(32, 58); }},
      {"level while compact", [](MainWindow& t) { inside(t).state().levelLeft = 128; }},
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
