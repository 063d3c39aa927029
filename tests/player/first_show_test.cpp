// The window's first show: where it stands when a box of the start-up opens (the
// output's, the command line's load).
#include <QGuiApplication>
#include <QScreen>

#include "audio/testing.h"
#include "tests/player/playback_fixture.h"

namespace tavro::testing {
namespace {

using FirstShowTest = PlaybackTest;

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
