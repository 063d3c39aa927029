// The level strip's mouse, the compact and wide modes, the tray clicks, the popup menu's
// window commands and the browser's check mark, on the real main window.
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "audio/layer.h"
#include "browser/plist.h"
#include "player/tray.h"
#include "tests/common/fixtures.h"
#include "tests/player/fixture.h"

namespace tavro::testing {
namespace {

using WindowTest = PlayerTest;

int ScreenWidth() { return QGuiApplication::primaryScreen()->geometry().width(); }

// A double-click as the window system delivers it: press, release, then the second
// press as a double-click, and its release.
void DoubleClick(QWidget* widget, QPoint at = QPoint(8, 20)) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, at);
  QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
}

TEST_F(WindowTest, StripPressSetsTheDragAnchorAndReleaseClearsIt) {
  struct Case {
    int line;
    Qt::MouseButton button;
    QPoint at;
    QPoint anchor;  // while the button is down
  };
  const Case cases[] = {
      {__LINE__, Qt::LeftButton, {5, 7}, {5, 7}},
      {__LINE__, Qt::LeftButton, {18, 51}, {18, 51}},
      {__LINE__, Qt::LeftButton, {0, 30}, {0, 30}},  // x 0: the tick starts no drag
      {__LINE__, Qt::RightButton, {5, 7}, {0, 0}},
  };
  TD& w = Start();
  for (const Case& c : cases) {
    QTest::mousePress(w.PB, c.button, {}, c.at);
    EXPECT_EQ(QPoint(w.S.DragAnchorX, w.S.DragAnchorY), c.anchor) << "line " << c.line;
    QTest::mouseRelease(w.PB, c.button, {}, c.at);
    EXPECT_EQ(QPoint(w.S.DragAnchorX, w.S.DragAnchorY), QPoint(0, 0)) << "line " << c.line;
  }
  // A release of any button ends a drag.
  QTest::mousePress(w.PB, Qt::LeftButton, {}, QPoint(4, 4));
  w.PBMouseUp(1, 4, 4);
  EXPECT_EQ(QPoint(w.S.DragAnchorX, w.S.DragAnchorY), QPoint(0, 0));
}

TEST_F(WindowTest, RightButtonOnTheStripOpensThePopupMenu) {
  TD& w = Start();
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), w.PB->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(w.PB, &menu);
  EXPECT_TRUE(w.TrayMenu->isVisible());
  w.TrayMenu->hide();
}

TEST_F(WindowTest, DoubleClickTogglesCompactAndWide) {
  const int sw = ScreenWidth();
  struct Case {
    int line;
    QRect before;
    QRect after;
  };
  const Case cases[] = {
      // Widening at the right edge pulls the window back inside the screen.
      {__LINE__, {sw - 32, 400, 32, 58}, {sw - 136, 400, 136, 58}},
      {__LINE__, {sw - 100, 400, 32, 58}, {sw - 136, 400, 136, 58}},
      {__LINE__, {100, 300, 32, 58}, {100, 300, 136, 58}},
      {__LINE__, {100, 300, 32, 115}, {100, 300, 136, 115}},
      // Shrinking keeps the left edge.
      {__LINE__, {sw - 136, 400, 136, 58}, {sw - 136, 400, 32, 58}},
      {__LINE__, {50, 200, 136, 115}, {50, 200, 32, 115}},
  };
  TD& w = Start();
  for (const Case& c : cases) {
    w.setGeometry(c.before);
    QTest::mousePress(w.PB, Qt::LeftButton, {}, QPoint(8, 20));
    w.PBDblClick();
    EXPECT_EQ(w.geometry(), c.after) << "line " << c.line;
    EXPECT_EQ(QPoint(w.S.DragAnchorX, w.S.DragAnchorY), QPoint(0, 0)) << "line " << c.line;
  }
}

TEST_F(WindowTest, DoubleClickOnTheDockedStripWidensIt) {
  TD& w = Start();
  const int sw = ScreenWidth();
  ASSERT_EQ(w.geometry().left(), sw - 32);  // docked at start: 992 on a 1024 screen
  const int top = w.y();
  DoubleClick(w.PB);
  EXPECT_EQ(w.geometry(), QRect(sw - 136, top, 136, 58));  // 888 on a 1024 screen
  EXPECT_EQ(QPoint(w.S.DragAnchorX, w.S.DragAnchorY), QPoint(0, 0));
  DoubleClick(w.PB);
  EXPECT_EQ(w.geometry(), QRect(sw - 136, top, 32, 58));
}

TEST_F(WindowTest, TrayClickHidesAndShowsKeepingPlaceAndMode) {
  TD& w = Start();
  w.setGeometry(200, 300, 136, 115);
  emit w.Tray->Click();
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(w.FastT.isActive());  // the tick goes on while hidden
  emit w.Tray->Click();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.geometry(), QRect(200, 300, 136, 115));
  EXPECT_TRUE(ui.boxes.empty());  // and start-up did not run again
}

TEST_F(WindowTest, HintsAndTrayBeforeTheFirstLoad) {
  TD& w = Start();
  EXPECT_EQ(w.PB->toolTip(), player::StripCreditHint());
  EXPECT_FALSE(w.PB->toolTip().isEmpty());
  EXPECT_TRUE(w.testAttribute(Qt::WA_AlwaysShowToolTips));  // shown while another program is active
  EXPECT_EQ(w.Tray->Hint(), player::TrayCreditHint());
  EXPECT_TRUE(w.Tray->Active());
  EXPECT_FALSE(w.Tray->Animated());
  EXPECT_EQ(w.Tray->PopupMenu(), w.TrayMenu);
}

TEST_F(WindowTest, PlayListFollowsTheBrowser) {
  TD& w = Start();
  TDList list;
  QObject::connect(&list, &TDList::CloseClicked, &w, [&w] { w.PlayList1Click(); });
  EXPECT_FALSE(w.PlayList1->isChecked());
  w.PlayList1->trigger();
  EXPECT_TRUE(list.isVisible());
  EXPECT_TRUE(w.PlayList1->isChecked());
  w.PlayList1->trigger();
  EXPECT_FALSE(list.isVisible());
  EXPECT_FALSE(w.PlayList1->isChecked());

  w.PlayList1->trigger();
  QTest::mouseClick(list.Closeb, Qt::LeftButton);  // "Cerrar"
  EXPECT_FALSE(list.isVisible());
  EXPECT_FALSE(w.PlayList1->isChecked());
}

TEST_F(WindowTest, SalirClosesAndReleases) {
  TD& w = Start();
  w.Salir1->trigger();
  EXPECT_TRUE(w.Closed);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.FastT.isActive());
}

TEST_F(WindowTest, MinimizarMinimises) {
  TD& w = Start();
  w.Minimizar1->trigger();
  EXPECT_TRUE(w.windowState() & Qt::WindowMinimized);
}

// With a track playing: the strip's middle button and the tray's double-click pause and
// resume it.
class PlayingWindowTest : public PlayerTest {
 protected:
  TD& StartPlaying() {
    const std::string module =
        fixtures::WriteModule(dir.path().toStdString(), fixtures::Format::Xm, "tone", 8, 64);
    TD& w = Start({QString::fromStdString(module)});
    EXPECT_NE(w.S.MusicHandle, 0u);
    return w;
  }
  DWORD Activity() const { return BASS_ChannelIsActive(d->S.MusicHandle + d->S.StreamHandle); }
};

TEST_F(PlayingWindowTest, MiddleButtonPausesAndResumes) {
  TD& w = StartPlaying();
  ASSERT_TRUE(w.Tray->Animated());
  ASSERT_EQ(Activity(), CHANNEL_PLAYING);
  QTest::mousePress(w.PB, Qt::MiddleButton, {}, QPoint(8, 20));
  QTest::mouseRelease(w.PB, Qt::MiddleButton, {}, QPoint(8, 20));
  EXPECT_FALSE(w.Tray->Animated());
  EXPECT_EQ(Activity(), CHANNEL_PAUSED);
  EXPECT_EQ(QPoint(w.S.DragAnchorX, w.S.DragAnchorY), QPoint(0, 0));
  QTest::mousePress(w.PB, Qt::MiddleButton, {}, QPoint(8, 20));
  QTest::mouseRelease(w.PB, Qt::MiddleButton, {}, QPoint(8, 20));
  EXPECT_TRUE(w.Tray->Animated());
  EXPECT_EQ(Activity(), CHANNEL_PLAYING);
}

TEST_F(PlayingWindowTest, TrayDoubleClickPausesAndResumes) {
  TD& w = StartPlaying();
  ASSERT_TRUE(w.Tray->Animated());
  emit w.Tray->DblClick();
  EXPECT_FALSE(w.Tray->Animated());
  EXPECT_EQ(Activity(), CHANNEL_PAUSED);
  emit w.Tray->DblClick();
  EXPECT_TRUE(w.Tray->Animated());
  EXPECT_EQ(Activity(), CHANNEL_PLAYING);
}

// The tray icon on its own: offscreen there is no system tray, and it keeps its state.
TEST(TrayIconTest, FramesCycleWhileAnimated) {
  player::TrayIcon tray;
  tray.SetActive(true);
  EXPECT_EQ(tray.Frame(), -1);
  tray.SetAnimated(true);
  EXPECT_EQ(tray.Frame(), 0);
  // Watch the frames for a while: each change is the next frame, round and round.
  std::vector<int> seen{tray.Frame()};
  QElapsedTimer clock;
  clock.start();
  while (seen.size() < 7 && clock.elapsed() < 10000) {
    QTest::qWait(5);
    if (tray.Frame() != seen.back()) seen.push_back(tray.Frame());
  }
  ASSERT_EQ(seen.size(), 7u);
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], (seen[i - 1] + 1) % 4) << i;

  tray.SetAnimated(false);
  EXPECT_EQ(tray.Frame(), -1);
  QTest::qWait(3 * player::TrayIcon::kFrameInterval);
  EXPECT_EQ(tray.Frame(), -1);
}

TEST(TrayIconTest, ShowsTheStaticIconOrTheCurrentFrame) {
  const auto pixels = [](const QIcon& icon) { return icon.pixmap(32, 32).toImage(); };
  player::TrayIcon tray;
  EXPECT_EQ(pixels(tray.CurrentIcon()), pixels(QIcon(QStringLiteral(":/tavro/tray16.png"))));
  EXPECT_FALSE(tray.CurrentIcon().isNull());
  tray.SetAnimated(true);
  EXPECT_EQ(pixels(tray.CurrentIcon()), pixels(QIcon(QStringLiteral(":/tavro/tray_frame0.png"))));
  EXPECT_NE(pixels(tray.CurrentIcon()), pixels(QIcon(QStringLiteral(":/tavro/tray16.png"))));
}

TEST(TrayIconTest, KeepsItsPropertiesWithoutASystemTray) {
  QMenu menu;
  player::TrayIcon tray;
  tray.SetHint(QStringLiteral("Mi canción"));
  tray.SetPopupMenu(&menu);
  tray.SetActive(true);
  tray.SetAnimated(true);
  QElapsedTimer clock;
  clock.start();
  while (tray.Frame() != 1 && clock.elapsed() < 10000) QTest::qWait(5);
  ASSERT_EQ(tray.Frame(), 1);
  tray.SetAnimated(true);  // again: the animation does not restart
  EXPECT_EQ(tray.Frame(), 1);
  EXPECT_EQ(tray.Hint(), QStringLiteral("Mi canción"));
  EXPECT_EQ(tray.PopupMenu(), &menu);
  EXPECT_TRUE(tray.Active());
  EXPECT_TRUE(tray.Animated());
}

}  // namespace
}  // namespace tavro::testing
