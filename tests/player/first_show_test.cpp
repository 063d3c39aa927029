// The window's first show: what it shows before the first tick, and where it stands
// when a box of the start-up opens (the output's, the command line's load).
#include <QGuiApplication>
#include <QScreen>

#include "audio/testing.h"
#include "tests/player/playback_fixture.h"

namespace tavro::testing {
namespace {

using FirstShowTest = PlaybackTest;

TEST_F(FirstShowTest, FaceAndMeterAreComposedBeforeTheFirstTick) {
  MainWindow& w = Start();
  const QImage sheet = inside(w).builtInSheet().picture;
  const QImage face = inside(w).state().faceBuffer;
  // The face background of the sheet, not a blank buffer.
  ASSERT_NE(sheet.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(face.pixel(0, 0), sheet.pixel(0, 0));
  EXPECT_EQ(face.pixel(135, 57), sheet.pixel(135, 57));
  // Nothing plays: the meter shows unlit, not the fully lit bars.
  const QImage meter = inside(w).state().meterBuffer;
  EXPECT_NE(meter, inside(w).state().litMeter);
  EXPECT_EQ(meter.pixel(0, 0), inside(w).state().unlitMeter.pixel(0, 0));
}

TEST_F(FirstShowTest, CommandLineLoadBoxOpensWithTheWindowDocked) {
  const QString noise = Bytes(QStringLiteral("ruido.xm"), fixtures::RandomBytes(2000, 3));
  QRect atBox;
  ui.onErrorBox = [&] { atBox = d->geometry(); };
  Start({noise});
  ASSERT_EQ(ui.boxes.size(), 1u);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(atBox, QRect(screen.width() - 32, screen.height() - 86, 32, 58));
}

TEST_F(FirstShowTest, InitErrorBoxOpensWithTheWindowDocked) {
  audio::testing::SetDeviceOpenFails(true);
  QRect atBox;
  ui.onErrorBox = [&] { atBox = d->geometry(); };
  Start();
  audio::testing::SetDeviceOpenFails(false);
  ASSERT_EQ(ui.boxes.size(), 1u);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(atBox, QRect(screen.width() - 32, screen.height() - 86, 32, 58));
}

}  // namespace
}  // namespace tavro::testing
