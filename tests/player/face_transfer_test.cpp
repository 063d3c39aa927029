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
QImage OnScreen(TD& w) {
  return QGuiApplication::primaryScreen()->grabWindow(w.winId()).toImage().convertToFormat(
      QImage::Format_RGB32);
}

// Whether the window shows FaceBuffer around the level strip and MeterBuffer in it.
::testing::AssertionResult ShowsBuffers(TD& w) {
  const QImage screen = OnScreen(w);
  if (screen.size() != w.size()) return ::testing::AssertionFailure() << "no window contents to read";
  const QRect strip = w.Panel2->geometry();
  const int width = std::min(w.width(), w.S.FaceBuffer.width());
  for (const QRect& r : QRegion(0, 0, width, w.S.FaceBuffer.height()).subtracted(strip)) {
    auto shown = HoldsRegion(screen, r.x(), r.y(), w.S.FaceBuffer, r.x(), r.y(), r.width(), r.height());
    if (!shown) return shown << " (face)";
  }
  auto meter =
      HoldsRegion(screen, strip.x(), strip.y(), w.S.MeterBuffer, 0, 0, strip.width(), strip.height());
  if (!meter) return meter << " (level strip)";
  return ::testing::AssertionSuccess();
}

class FaceTransferTest : public FaceTest {};

TEST_F(FaceTransferTest, WindowFollowsEveryChange) {
  TD& w = StartStill();
  w.BGI.Picture = CoordinateSheet();
  w.S.LengthValue = 10;
  w.S.DisplayText = QStringLiteral("000x000");
  // Each step changes the state as a tick or a command would, then paints as the tick
  // does: the meter first, the face last.
  struct Step {
    const char* what;
    std::function<void(TD&)> change;
  };
  const Step steps[] = {
      {"first paint", [](TD&) {}},
      {"display text", [](TD& t) { t.S.DisplayText = QStringLiteral("001x012"); }},
      {"left level", [](TD& t) { t.S.LevelLeft = 90; }},
      {"nothing", [](TD&) {}},
      {"right level and position",
       [](TD& t) {
         t.S.LevelRight = 40;
         t.S.PositionValue = 7;
       }},
      {"volume", [](TD& t) { t.S.Volume = 55; }},
      {"silence",
       [](TD& t) {
         t.S.LevelLeft = 0;
         t.S.LevelRight = 0;
       }},
      {"skin", [](TD& t) { t.BGI.Picture = t.Skin.Picture; }},
      {"compact", [](TD& t) { t.resize(32, 58); }},
      {"level while compact", [](TD& t) { t.S.LevelLeft = 128; }},
      {"wide again", [](TD& t) { t.resize(136, 58); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(w);
    QCoreApplication::processEvents();  // a resize is painted by Qt first
    w.PBPaint();
    w.FormPaint();
    EXPECT_TRUE(ShowsBuffers(w));
  }
}

}  // namespace
}  // namespace tavro::testing
