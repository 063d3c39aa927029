// The tick of a window that is away (hidden in the tray or minimised): nothing runs with
// nothing playing; while a track of a list plays, only a slow watch for its end, which
// the list still follows; the window's return and a track's start set the tick going
// again at its 25 ms rhythm.
#include <QRegularExpression>
#include <QTest>
#include <functional>

#include "tests/player/playback_fixture.h"

namespace tavro::testing {
namespace {

struct Away {
  const char* what;
  std::function<void(MainWindow&)> leave;
  std::function<void(MainWindow&)> comeBack;
};

const Away kAway[] = {
    {"tray-hidden", [](MainWindow& w) { emit inside(w).tray()->clicked(); },
     [](MainWindow& w) { emit inside(w).tray()->clicked(); }},
    {"minimised", [](MainWindow& w) { w.showMinimized(); }, [](MainWindow& w) { w.showNormal(); }},
};

class HiddenTickTest : public PlaybackTest {
 protected:
  bool Ticks25() const {
    return inside(*d).tickTimer().isActive() && inside(*d).tickTimer().interval() == 25;
  }
  // The slow watch of a window that is away: running, and often enough that a list goes
  // on within a quarter of a second of a track's end.
  bool Watches() const {
    const QTimer& t = inside(*d).tickTimer();
    return t.isActive() && t.interval() > 25 && t.interval() <= 250;
  }
  QString Title() const { return inside(*d).playback().trackTitle(); }
};

TEST_F(HiddenTickTest, NothingPlayingStopsTheTickUntilTheWindowIsBack) {
  struct Idle {
    const char* what;
    std::function<void(MainWindow&)> make;
  };
  const Idle idle[] = {
      {"nothing loaded", [](MainWindow&) {}},
      {"paused",
       [this](MainWindow& w) {
         w.loadTrack(Wav(QStringLiteral("p.wav"), 2.0));
         w.pause();
       }},
      {"stopped",
       [this](MainWindow& w) {
         w.loadTrack(Wav(QStringLiteral("s.wav"), 2.0));
         w.stop();
       }},
      {"a lone track that ended",
       [this](MainWindow& w) {
         w.loadTrack(Wav(QStringLiteral("e.wav"), 0.1));
         ASSERT_TRUE(Eventually([&] { return BASS_ChannelIsActive(Channel()) == CHANNEL_STOPPED; }, 10));
       }},
      // Only a list acts on a track's end: a lone track plays on without a tick.
      {"a lone track playing", [this](MainWindow& w) { w.loadTrack(Wav(QStringLiteral("l.wav"), 5.0)); }},
      {"a list's looping track",
       [this](MainWindow& w) {
         w.playFiles({Wav(QStringLiteral("a.wav"), 0.2), Wav(QStringLiteral("b.wav"), 0.2)});
         w.toggleLoop();
       }},
  };
  for (const Away& away : kAway) {
    for (const Idle& c : idle) {
      SCOPED_TRACE(std::string(away.what) + ", " + c.what);
      MainWindow& w = Start();
      inside(w).loopAction()->setChecked(false);  // the settings keep the last case's Loop
      c.make(w);
      ASSERT_TRUE(Ticks25());
      away.leave(w);
      ASSERT_FALSE(w.isVisible() && !w.isMinimized());
      EXPECT_FALSE(inside(w).tickTimer().isActive());
      if (QString(c.what) == QStringLiteral("a list's looping track")) {
        QTest::qWait(500);  // more than twice the track
        EXPECT_EQ(Title(), QStringLiteral("a"));
      }
      away.comeBack(w);
      EXPECT_TRUE(Ticks25());
      EXPECT_TRUE(ui.boxes.empty());
    }
  }
}

// Away, a list's track that ends by itself is followed by the next, and the last one's
// end stops the tick; back again, the face shows where the list got to, before any tick.
TEST_F(HiddenTickTest, AListGoesOnWhileTheWindowIsAway) {
  for (const Away& away : kAway) {
    SCOPED_TRACE(away.what);
    MainWindow& w = Start();
    w.playFiles({Wav(QStringLiteral("one.wav"), 0.3), Module(QStringLiteral("two.xm"), "", 1)});
    away.leave(w);
    EXPECT_TRUE(Watches());
    const QImage faceBefore = inside(w).view().faceBuffer().copy();
    ASSERT_TRUE(Eventually([&] { return Title() == QStringLiteral("two"); }, 10)) << Title().toStdString();
    EXPECT_EQ(inside(w).view().faceBuffer(), faceBefore);  // nothing drawn meanwhile
    ASSERT_TRUE(Eventually([&] { return BASS_ChannelIsActive(Channel()) == CHANNEL_STOPPED; }, 10));
    EXPECT_TRUE(Eventually([&] { return !inside(w).tickTimer().isActive(); }, 2));
    EXPECT_TRUE(inside(w).tray()->isAnimated());  // an end switches nothing off

    away.comeBack(w);
    EXPECT_TRUE(Ticks25());
    // The module's order and row, not the title the window went away with, at once.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^000x00[0-3]$")).match(inside(w).display().text()).hasMatch())
        << inside(w).display().text().toStdString();
    EXPECT_NE(inside(w).view().faceBuffer(), faceBefore);
    EXPECT_TRUE(ui.boxes.empty());
  }
}

// A track set playing while the window is away starts the watch its list needs: Play
// after a pause, and a list handed over (a load).
TEST_F(HiddenTickTest, PlayWhileAwayStartsTheWatch) {
  for (const Away& away : kAway) {
    SCOPED_TRACE(away.what);
    MainWindow& w = Start();
    w.playFiles({Wav(QStringLiteral("a.wav"), 0.3), Wav(QStringLiteral("b.wav"), 0.3)});
    w.pause();
    away.leave(w);
    EXPECT_FALSE(inside(w).tickTimer().isActive());
    w.play();
    EXPECT_TRUE(Watches());
    ASSERT_TRUE(Eventually([&] { return Title() == QStringLiteral("b"); }, 10)) << Title().toStdString();

    ASSERT_TRUE(Eventually([&] { return !inside(w).tickTimer().isActive(); }, 10));
    w.playFiles({Wav(QStringLiteral("c.wav"), 0.3), Wav(QStringLiteral("d.wav"), 0.3)});
    EXPECT_TRUE(Watches());
    EXPECT_TRUE(Eventually([&] { return Title() == QStringLiteral("d"); }, 10)) << Title().toStdString();
    away.comeBack(w);
    EXPECT_TRUE(Ticks25());
  }
}

}  // namespace
}  // namespace tavro::testing
