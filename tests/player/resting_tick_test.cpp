// The tick of a shown window rests while nothing but an event can change the face: its
// timer stops (or, while the display scrolls a title, waits for the marquee's next
// step), and whatever may change the face sets it going again, with the marquee where
// the ticks left out would have taken it. A face drawn after a wake is the one another
// tick would draw.
#include <QTest>
#include <chrono>
#include <functional>

#include "browser/playlist_browser.h"
#include "player/desktop_controls.h"
#include "player/logic/face_layout.h"
#include "player/logic/marquee.h"
#include "tests/player/playback_fixture.h"
#include "util/version.h"

namespace tavro::testing {
namespace {

using browser::PlaylistBrowser;

using namespace std::chrono_literals;

enum class Tick {
  Rests,  // timer stopped until an event
  Steps,  // resting, the timer set for the marquee's next step
  Runs,   // every 25 ms
};

const char* Name(Tick t) { return t == Tick::Rests ? "rests" : t == Tick::Steps ? "steps" : "runs"; }

class RestingTickTest : public PlaybackTest {
 protected:
  Tick TickOf(MainWindow& w) const {
    const QTimer& t = inside(w).tickTimer();
    if (!inside(w).tickResting()) return Tick::Runs;
    return t.isActive() ? Tick::Steps : Tick::Rests;
  }
  // Waits for the tick to rest; false when it does not within a second.
  bool Rested(MainWindow& w) {
    return Eventually([&] { return inside(w).tickResting() && !inside(w).tickTimer().isActive(); }, 1.0);
  }
  // A wide window with a paused module, its tick resting.
  MainWindow& StartResting() {
    MainWindow& w = Start();
    w.toggleWidth();
    w.loadTrack(Module(QStringLiteral("m.xm"), "a long module title", 8, 16));
    w.pause();
    EXPECT_TRUE(Rested(w));
    return w;
  }
  // The marquee state and display text as they stand.
  struct Marquee {
    std::uint16_t offset;
    std::uint16_t delay;
    QString display;
    bool operator==(const Marquee&) const = default;
  };
  static Marquee MarqueeOf(MainWindow& w) {
    const DisplayLineProbe line = inside(w).display();
    return {line.offset(), line.delay(), line.text()};
  }
  // `m` after `ticks` ticks of the marquee for `title`.
  static Marquee After(Marquee m, const QString& title, std::int64_t ticks) {
    for (std::int64_t t = 0; t < ticks; ++t) player::marqueeTick(title, m.offset, m.delay, m.display);
    return m;
  }
};

TEST_F(RestingTickTest, RestsOnlyWhileNothingButAnEventCanChangeTheFace) {
  struct Case {
    const char* what;
    std::function<void(MainWindow&)> make;
    Tick tick;
  };
  const Case cases[] = {
      {"nothing loaded, compact: the title scrolls unseen", [](MainWindow&) {}, Tick::Rests},
      {"nothing loaded, wide, a title that fits",
       [](MainWindow& w) {
         inside(w).playback().trackTitle() = QStringLiteral("Quieto");
         w.toggleWidth();
       },
       Tick::Rests},
      {"nothing loaded, wide: the title scrolls", [](MainWindow& w) { w.toggleWidth(); }, Tick::Steps},
      {"a module paused, its long title under the position",
       [this](MainWindow& w) {
         w.toggleWidth();
         w.loadTrack(Module(QStringLiteral("p.xm"), "a long module title", 8));
         w.pause();
       },
       Tick::Rests},
      {"a module stopped",
       [this](MainWindow& w) {
         w.loadTrack(Module(QStringLiteral("s.xm"), "s", 8));
         w.stop();
       },
       Tick::Rests},
      {"a lone track that ended",
       [this](MainWindow& w) {
         w.loadTrack(Wav(QStringLiteral("e.wav"), 0.1));
         ASSERT_TRUE(Eventually([&] { return BASS_ChannelIsActive(Channel()) == CHANNEL_STOPPED; }, 10));
       },
       Tick::Rests},
      {"a module playing", [this](MainWindow& w) { w.loadTrack(Module(QStringLiteral("l.xm"), "l", 8)); },
       Tick::Runs},
      {"the window dragged by the strip",
       [](MainWindow& w) { QTest::mousePress(inside(w).levelStrip(), Qt::LeftButton, {}, QPoint(8, 20)); },
       Tick::Runs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MainWindow& w = Start();
    inside(w).loopAction()->setChecked(false);  // the settings keep the last case's Loop
    c.make(w);
    if (c.tick == Tick::Runs) {
      QTest::qWait(300);
    } else {
      Eventually([&] { return inside(w).tickResting(); }, 1.0);
    }
    EXPECT_STREQ(Name(TickOf(w)), Name(c.tick));
    if (c.tick != Tick::Rests) {
      EXPECT_LE(inside(w).tickTimer().interval(), 100);
    }
    EXPECT_TRUE(ui.boxes.empty());
  }
}

// The marquee's step is the only change while a title scrolls with nothing playing: the
// tick that draws it rests at once until the next step, rather than running one more
// tick first (twice the wake-ups).
TEST_F(RestingTickTest, TheMarqueesStepRestsAtOnce) {
  MainWindow& w = Start();
  w.toggleWidth();
  ASSERT_TRUE(Eventually([&] { return TickOf(w) == Tick::Steps; }, 1.0));
  for (int step = 0; step < 3; ++step) {
    const QString shown = inside(w).display().text();
    ASSERT_TRUE(Eventually([&] { return inside(w).display().text() != shown; }, 1.0));
    EXPECT_STREQ(Name(TickOf(w)), Name(Tick::Steps)) << "after step " << step;
  }
}

// Each way in wakes the resting tick at once; once it rests again, another tick draws
// nothing new: it has drawn what the change brought.
TEST_F(RestingTickTest, WhatMayChangeTheFaceWakesTheTick) {
  struct Case {
    const char* what;
    std::function<void(MainWindow&)> act;
  };
  PlaylistBrowser browser;
  const Case cases[] = {
      {"a press on the Play button (its pressed image)",
       [](MainWindow& w) {
         QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(player::layout::kPlayButton.x + 5, 10));
       }},
      {"a double-click on the strip (compact)",
       [](MainWindow& w) {
         QTest::mouseClick(inside(w).levelStrip(), Qt::LeftButton, {}, QPoint(8, 20));
         QTest::mouseDClick(inside(w).levelStrip(), Qt::LeftButton, {}, QPoint(8, 20));
       }},
      {"the menu's background (the meter's colours; before the skin's colours are on)",
       [](MainWindow& w) { inside(w).backgroundActions()[0]->trigger(); }},
      {"the menu's skin colours (the meter's source)",
       [](MainWindow& w) { inside(w).skinColorsAction()->trigger(); }},
      {"a seek of the desktop's controls (the order and row shown)",
       [](MainWindow& w) {
         player::DesktopControls controls(w);
         ASSERT_TRUE(controls.seekTo(*controls.lengthMicroseconds() / 2));
       }},
      {"the browser shown by itself (the Play List light)", [&browser](MainWindow&) { browser.show(); }},
      {"a hand-over's load, then a pause",
       [this](MainWindow& w) {
         w.loadTrack(Wav(QStringLiteral("otro.wav"), 2.0));
         w.pause();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MainWindow& w = StartResting();
    w.setPlaylistBrowser(&browser);
    browser.hide();
    ASSERT_TRUE(Rested(w));
    const QImage faceBefore = inside(w).view().faceBuffer().copy();
    const QImage meterBefore = inside(w).view().meterBuffer().copy();
    c.act(w);
    EXPECT_FALSE(inside(w).tickResting());
    EXPECT_TRUE(inside(w).tickTimer().isActive());
    ASSERT_TRUE(Rested(w));
    EXPECT_TRUE(inside(w).view().faceBuffer() != faceBefore || inside(w).view().meterBuffer() != meterBefore);
    const QImage face = inside(w).view().faceBuffer().copy();
    const QImage meter = inside(w).view().meterBuffer().copy();
    inside(w).onTick();
    EXPECT_EQ(inside(w).view().faceBuffer(), face);
    EXPECT_EQ(inside(w).view().meterBuffer(), meter);
    EXPECT_TRUE(ui.boxes.empty());
    // Off the button: a press is not left behind for the next case.
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(1, 50));
  }
}

// While the tick rests the marquee goes on as the ticks left out would have moved it:
// unseen in the compact window, seen step by step on the wide one's display. A wake
// brings it to the last tick left out; a tick that ends the rest is the next one.
TEST_F(RestingTickTest, TheMarqueeIsWhereTheTicksWouldHaveTakenIt) {
  const QString title = QStringLiteral(TAVRO_NAME_AND_VERSION);
  const std::int64_t period = 4 * (player::charCount(title) + 10);
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "compact");
    MainWindow& w = Start();
    if (wide) w.toggleWidth();
    for (const std::int64_t ticks : {std::int64_t(1), std::int64_t(3), std::int64_t(4), std::int64_t(57),
                                     period + 7, std::int64_t(3'600'000 / 25 + 13)}) {
      SCOPED_TRACE(ticks);
      ASSERT_TRUE(Eventually([&] { return inside(w).tickResting(); }, 1.0));
      // The wake of an event.
      Marquee start = MarqueeOf(w);
      inside(w).restedFor(ticks * 25ms + 3ms);
      QTest::mouseMove(&w, QPoint(1, 50 + int(ticks % 3)));
      EXPECT_EQ(MarqueeOf(w), After(start, title, ticks));
      // A tick that ends a rest: the timer's at the marquee's step, or one run by hand.
      ASSERT_TRUE(Eventually([&] { return inside(w).tickResting(); }, 1.0));
      start = MarqueeOf(w);
      inside(w).restedFor(ticks * 25ms + 3ms);
      inside(w).onTick();
      EXPECT_EQ(MarqueeOf(w), After(start, title, ticks));
    }
  }
}

}  // namespace
}  // namespace tavro::testing
