// The level strip's mouse, the compact and wide modes, the tray clicks, the popup menu's
// window commands and the browser's check mark, on the real main window.
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "audio/layer.h"
#include "browser/playlist_browser.h"
#include "player/tray.h"
#include "tests/common/fixtures.h"
#include "tests/player/fixture.h"

namespace tavro::testing {
namespace {

using browser::PlaylistBrowser;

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
  MainWindow& w = Start();
  for (const Case& c : cases) {
    QTest::mousePress(inside(w).levelStrip(), c.button, {}, c.at);
    EXPECT_EQ(QPoint(inside(w).stripPanel().dragAnchorX(), inside(w).stripPanel().dragAnchorY()), c.anchor)
        << "line " << c.line;
    QTest::mouseRelease(inside(w).levelStrip(), c.button, {}, c.at);
    EXPECT_EQ(QPoint(inside(w).stripPanel().dragAnchorX(), inside(w).stripPanel().dragAnchorY()),
              QPoint(0, 0))
        << "line " << c.line;
  }
  // A release of any button ends a drag.
  QTest::mousePress(inside(w).levelStrip(), Qt::LeftButton, {}, QPoint(4, 4));
  inside(w).stripReleased(player::MouseButton::Right, 4, 4);
  EXPECT_EQ(QPoint(inside(w).stripPanel().dragAnchorX(), inside(w).stripPanel().dragAnchorY()), QPoint(0, 0));
}

TEST_F(WindowTest, RightButtonOnTheStripOpensThePopupMenu) {
  MainWindow& w = Start();
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5),
                         inside(w).levelStrip()->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(inside(w).levelStrip(), &menu);
  EXPECT_TRUE(inside(w).popupMenu()->isVisible());
  inside(w).popupMenu()->hide();
}

TEST_F(WindowTest, OpeningTheMenuDuringADragEndsIt) {
  MainWindow& w = Start();
  QTest::mousePress(inside(w).levelStrip(), Qt::LeftButton, {}, QPoint(6, 9));
  ASSERT_EQ(QPoint(inside(w).stripPanel().dragAnchorX(), inside(w).stripPanel().dragAnchorY()), QPoint(6, 9));
  // The right button while the left is held: the menu opens and takes the left's release.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(6, 9),
                         inside(w).levelStrip()->mapToGlobal(QPoint(6, 9)));
  QCoreApplication::sendEvent(inside(w).levelStrip(), &menu);
  ASSERT_TRUE(inside(w).popupMenu()->isVisible());
  EXPECT_EQ(QPoint(inside(w).stripPanel().dragAnchorX(), inside(w).stripPanel().dragAnchorY()), QPoint(0, 0));
  inside(w).popupMenu()->hide();
  // The window stays where it is as the pointer moves on and the ticks run.
  const QPoint at = w.pos();
  QCursor::setPos(at + QPoint(-200, -150));
  inside(w).onTick();
  EXPECT_EQ(w.pos(), at);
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
  MainWindow& w = Start();
  for (const Case& c : cases) {
    w.setGeometry(c.before);
    QTest::mousePress(inside(w).levelStrip(), Qt::LeftButton, {}, QPoint(8, 20));
    w.toggleWidth();
    EXPECT_EQ(w.geometry(), c.after) << "line " << c.line;
    EXPECT_EQ(QPoint(inside(w).stripPanel().dragAnchorX(), inside(w).stripPanel().dragAnchorY()),
              QPoint(0, 0))
        << "line " << c.line;
  }
}

TEST_F(WindowTest, DoubleClickOnTheDockedStripWidensIt) {
  MainWindow& w = Start();
  const int sw = ScreenWidth();
  ASSERT_EQ(w.geometry().left(), sw - 32);  // docked at start: 992 on a 1024 screen
  const int top = w.y();
  DoubleClick(inside(w).levelStrip());
  EXPECT_EQ(w.geometry(), QRect(sw - 136, top, 136, 58));  // 888 on a 1024 screen
  EXPECT_EQ(QPoint(inside(w).stripPanel().dragAnchorX(), inside(w).stripPanel().dragAnchorY()), QPoint(0, 0));
  DoubleClick(inside(w).levelStrip());
  EXPECT_EQ(w.geometry(), QRect(sw - 136, top, 32, 58));
}

TEST_F(WindowTest, TrayClickHidesAndShowsKeepingPlaceAndMode) {
  MainWindow& w = Start();
  w.setGeometry(200, 300, 136, 115);
  emit inside(w).tray()->clicked();
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(inside(w).tickTimer().isActive());  // nothing plays: nothing ticks while hidden
  emit inside(w).tray()->clicked();
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(inside(w).tickTimer().isActive());
  EXPECT_EQ(w.geometry(), QRect(200, 300, 136, 115));
  EXPECT_TRUE(ui.boxes.empty());  // and start-up did not run again
}

TEST_F(WindowTest, HintsAndTrayBeforeTheFirstLoad) {
  MainWindow& w = Start();
  EXPECT_TRUE(inside(w).levelStrip()->isVisible());
  EXPECT_EQ(inside(w).levelStrip()->toolTip(), player::stripCreditHint());
  EXPECT_FALSE(inside(w).levelStrip()->toolTip().isEmpty());
  EXPECT_TRUE(w.testAttribute(Qt::WA_AlwaysShowToolTips));  // shown while another program is active
  EXPECT_EQ(inside(w).tray()->hint(), player::trayCreditHint());
  // The icon comes to life once an event loop first waits (the program's own right after
  // the start-up, or a box's), not on the start-up's way to the first sound.
  EXPECT_FALSE(inside(w).tray()->isActive());
  QEventLoop loop;
  QTimer::singleShot(0, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_TRUE(inside(w).tray()->isActive());
  EXPECT_FALSE(inside(w).tray()->isAnimated());
  EXPECT_EQ(inside(w).tray()->popupMenu(), inside(w).popupMenu());
}

TEST_F(WindowTest, PlayListFollowsTheBrowser) {
  MainWindow& w = Start();
  PlaylistBrowser list;
  w.setPlaylistBrowser(&list);
  QObject::connect(&list, &PlaylistBrowser::closeRequested, &w, [&w] { w.togglePlaylist(); });
  EXPECT_FALSE(inside(w).playListAction()->isChecked());
  inside(w).playListAction()->trigger();
  EXPECT_TRUE(list.isVisible());
  EXPECT_TRUE(inside(w).playListAction()->isChecked());
  inside(w).playListAction()->trigger();
  EXPECT_FALSE(list.isVisible());
  EXPECT_FALSE(inside(w).playListAction()->isChecked());

  inside(w).playListAction()->trigger();
  QTest::mouseClick(list.closeButton, Qt::LeftButton);  // "Cerrar"
  EXPECT_FALSE(list.isVisible());
  EXPECT_FALSE(inside(w).playListAction()->isChecked());
}

TEST_F(WindowTest, SalirClosesAndReleases) {
  MainWindow& w = Start();
  inside(w).quitAction()->trigger();
  EXPECT_TRUE(inside(w).session().closed());
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(inside(w).tickTimer().isActive());
}

TEST_F(WindowTest, MinimizarMinimisesTheFaceAndTheBrowser) {
  MainWindow& w = Start();
  PlaylistBrowser list;
  w.setPlaylistBrowser(&list);
  inside(w).playListAction()->trigger();
  ASSERT_TRUE(list.isVisible());
  inside(w).minimizeAction()->trigger();
  EXPECT_TRUE(w.windowState() & Qt::WindowMinimized);
  EXPECT_FALSE(list.isVisible());  // out of sight with the face
  EXPECT_TRUE(inside(w).playListAction()->isChecked());
  // The face brought back another way than the tray (the task bar) brings it back.
  w.showNormal();
  EXPECT_TRUE(QTest::qWaitFor([&] { return list.isVisible(); }));
}

TEST_F(WindowTest, TrayClickAfterMinimizarShowsTheWindowNormally) {
  MainWindow& w = Start();
  PlaylistBrowser list;
  w.setPlaylistBrowser(&list);
  w.setGeometry(200, 300, 136, 58);
  inside(w).playListAction()->trigger();
  inside(w).minimizeAction()->trigger();
  ASSERT_TRUE(w.isMinimized());
  // Every click on a minimised face shows it, normal; the next one hides it.
  for (int round = 0; round < 2; ++round) {
    emit inside(w).tray()->clicked();
    EXPECT_TRUE(w.isVisible()) << round;
    EXPECT_FALSE(w.isMinimized()) << round;
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.isVisible(); })) << round;
    EXPECT_EQ(w.geometry(), QRect(200, 300, 136, 58)) << round;
    emit inside(w).tray()->clicked();
    EXPECT_FALSE(w.isVisible()) << round;
    inside(w).minimizeAction()->trigger();
  }
}

// With a track playing: the strip's middle button and the tray's double-click pause and
// resume it.
class PlayingWindowTest : public PlayerTest {
 protected:
  MainWindow& StartPlaying() {
    const std::string module =
        fixtures::WriteModule(dir.path().toStdString(), fixtures::Format::Xm, "tone", 8, 64);
    MainWindow& w = Start({QString::fromStdString(module)});
    EXPECT_NE(inside(w).playback().musicHandle(), 0u);
    return w;
  }
  DWORD Activity() const { return BASS_ChannelIsActive(d->playback().channel()); }
};

TEST_F(PlayingWindowTest, MiddleButtonPausesAndResumes) {
  MainWindow& w = StartPlaying();
  ASSERT_TRUE(inside(w).tray()->isAnimated());
  ASSERT_EQ(Activity(), CHANNEL_PLAYING);
  QTest::mousePress(inside(w).levelStrip(), Qt::MiddleButton, {}, QPoint(8, 20));
  QTest::mouseRelease(inside(w).levelStrip(), Qt::MiddleButton, {}, QPoint(8, 20));
  EXPECT_FALSE(inside(w).tray()->isAnimated());
  EXPECT_EQ(Activity(), CHANNEL_PAUSED);
  EXPECT_EQ(QPoint(inside(w).stripPanel().dragAnchorX(), inside(w).stripPanel().dragAnchorY()), QPoint(0, 0));
  QTest::mousePress(inside(w).levelStrip(), Qt::MiddleButton, {}, QPoint(8, 20));
  QTest::mouseRelease(inside(w).levelStrip(), Qt::MiddleButton, {}, QPoint(8, 20));
  EXPECT_TRUE(inside(w).tray()->isAnimated());
  EXPECT_EQ(Activity(), CHANNEL_PLAYING);
}

TEST_F(PlayingWindowTest, TrayDoubleClickPausesAndResumes) {
  MainWindow& w = StartPlaying();
  ASSERT_TRUE(inside(w).tray()->isAnimated());
  emit inside(w).tray()->doubleClicked();
  EXPECT_FALSE(inside(w).tray()->isAnimated());
  EXPECT_EQ(Activity(), CHANNEL_PAUSED);
  emit inside(w).tray()->doubleClicked();
  EXPECT_TRUE(inside(w).tray()->isAnimated());
  EXPECT_EQ(Activity(), CHANNEL_PLAYING);
}

// The tray icon on its own: offscreen there is no system tray, and it keeps its state.
TEST(TrayIconTest, FramesCycleWhileAnimated) {
  player::TrayIcon tray;
  tray.setActive(true);
  EXPECT_EQ(tray.frame(), -1);
  tray.setAnimated(true);
  EXPECT_EQ(tray.frame(), 0);
  // Watch the frames for a while: each change is the next frame, round and round.
  std::vector<int> seen{tray.frame()};
  QElapsedTimer clock;
  clock.start();
  while (seen.size() < 7 && clock.elapsed() < 10000) {
    QTest::qWait(5);
    if (tray.frame() != seen.back()) seen.push_back(tray.frame());
  }
  ASSERT_EQ(seen.size(), 7u);
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], (seen[i - 1] + 1) % 4) << i;

  tray.setAnimated(false);
  EXPECT_EQ(tray.frame(), -1);
  QTest::qWait(3 * player::TrayIcon::kFrameInterval);
  EXPECT_EQ(tray.frame(), -1);
}

// Driven by the window's 25 ms ticks (on time, or each up to 10 ms early or late) the
// frames change with every sixth tick, one frame at a time; once the ticks stop, the
// icon's own timer goes on with them.
TEST(TrayIconTest, FramesChangeWithEverySixthTickWhileTicksCome) {
  for (const int jitterMs : {0, 10}) {
    SCOPED_TRACE(jitterMs);
    player::TrayIcon tray;
    tray.setAnimated(true);
    const auto start = std::chrono::steady_clock::now();
    std::vector<int> changes;
    int shown = tray.frame();
    for (int tick = 1; tick <= 24; ++tick) {
      const int jitter = tick % 2 == 0 ? jitterMs : -jitterMs;
      tray.followTick(start + std::chrono::milliseconds(25 * tick + jitter), std::chrono::milliseconds(25));
      if (tray.frame() != shown) {
        EXPECT_EQ(tray.frame(), (shown + 1) % 4) << tick;
        changes.push_back(tick);
        shown = tray.frame();
      }
    }
    EXPECT_EQ(changes, (std::vector<int>{6, 12, 18, 24}));
    QElapsedTimer clock;
    clock.start();
    while (tray.frame() == shown && clock.elapsed() < 10000) QTest::qWait(5);
    EXPECT_EQ(tray.frame(), (shown + 1) % 4);
  }
}

// While ticks come, the icon's own timer is due a tick after the next frame, never with
// it: the tick shows the frame and the timer does not wake the program for it too.
TEST(TrayIconTest, OwnTimerWaitsBehindTheTicks) {
  player::TrayIcon tray;
  tray.setAnimated(true);
  auto* own = tray.findChild<QTimer*>(QStringLiteral("frameTimer"));
  ASSERT_NE(own, nullptr);
  EXPECT_LE(own->remainingTime(), player::TrayIcon::kFrameInterval);  // alone: on the frame
  const auto start = std::chrono::steady_clock::now();
  tray.followTick(start, std::chrono::milliseconds(25));  // no frame due yet
  EXPECT_GT(own->remainingTime(), player::TrayIcon::kFrameInterval + 10);
  tray.followTick(start + std::chrono::milliseconds(150), std::chrono::milliseconds(25));  // a frame
  EXPECT_EQ(tray.frame(), 1);
  EXPECT_GT(own->remainingTime(), player::TrayIcon::kFrameInterval + 10);  // the next, a tick late
}

TEST(TrayIconTest, ShowsTheStaticIconOrTheCurrentFrame) {
  const auto pixels = [](const QIcon& icon) { return icon.pixmap(32, 32).toImage(); };
  player::TrayIcon tray;
  EXPECT_EQ(pixels(tray.currentIcon()), pixels(QIcon(QStringLiteral(":/tavro/tray16.png"))));
  EXPECT_FALSE(tray.currentIcon().isNull());
  tray.setAnimated(true);
  EXPECT_EQ(pixels(tray.currentIcon()), pixels(QIcon(QStringLiteral(":/tavro/tray_frame0.png"))));
  EXPECT_NE(pixels(tray.currentIcon()), pixels(QIcon(QStringLiteral(":/tavro/tray16.png"))));
}

// The icon's activations as an embedded tray reports them: the first press of a
// double-click comes as a click (Trigger), the second as the double-click.
TEST(TrayIconTest, ADoubleClickIsNotAlsoAClick) {
  player::TrayIcon tray(nullptr, player::TrayKind::Embedded);
  tray.setActive(true);
  auto* icon = tray.findChild<QSystemTrayIcon*>();
  ASSERT_NE(icon, nullptr);  // made at once, tray or none
  QSignalSpy clicks(&tray, &player::TrayIcon::clicked);
  QSignalSpy doubleClicks(&tray, &player::TrayIcon::doubleClicked);
  const int interval = QApplication::doubleClickInterval();

  emit icon->activated(QSystemTrayIcon::Trigger);
  emit icon->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_EQ(doubleClicks.count(), 1);
  QTest::qWait(interval + 200);
  EXPECT_EQ(clicks.count(), 0);

  // A click alone is told once the interval has passed.
  emit icon->activated(QSystemTrayIcon::Trigger);
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_TRUE(clicks.wait(interval + 5000));
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(doubleClicks.count(), 1);
}

TEST(TrayIconTest, KeepsItsPropertiesWithoutASystemTray) {
  QMenu menu;
  player::TrayIcon tray;
  tray.setHint(QStringLiteral("Mi canción"));
  tray.setPopupMenu(&menu);
  tray.setActive(true);
  tray.setAnimated(true);
  QElapsedTimer clock;
  clock.start();
  while (tray.frame() != 1 && clock.elapsed() < 10000) QTest::qWait(5);
  ASSERT_EQ(tray.frame(), 1);
  tray.setAnimated(true);  // again: the animation does not restart
  EXPECT_EQ(tray.frame(), 1);
  EXPECT_EQ(tray.hint(), QStringLiteral("Mi canción"));
  EXPECT_EQ(tray.popupMenu(), &menu);
  EXPECT_TRUE(tray.isActive());
  EXPECT_TRUE(tray.isAnimated());
}

}  // namespace
}  // namespace tavro::testing
