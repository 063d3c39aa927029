// Idle ticks: a tick whose inputs are those of the last one composes nothing and sends
// nothing, one that changes an input composes once, the back buffers are never copied,
// and a hidden or minimised window draws nothing until it is shown again. A composition
// writes into its buffer, which changes the buffer's cacheKey(); a transfer to the window
// is a paint event of the window or of the level strip, or a transfer the compositor made
// (a meter sent alone comes with no paint event).
#include <QCoreApplication>
#include <QEvent>
#include <functional>

#include "tests/player/face_test.h"
#include "tests/support/transfer_counter.h"

namespace tavro::testing {
namespace {

struct Keys {
  qint64 face;
  qint64 meter;
  bool operator==(const Keys&) const = default;
};

Keys KeysOf(MainWindow& w) {
  return {inside(w).view().faceBuffer().cacheKey(), inside(w).view().meterBuffer().cacheKey()};
}

class IdleTickTest : public FaceTest {
 protected:
  // A still wide window with nothing loaded and a title that does not scroll, so that
  // every tick finds the same inputs, after one tick that drew them.
  MainWindow& StartSettled() {
    MainWindow& w = StartStill();
    inside(w).skin().active() = CoordinateSheet();
    inside(w).playback().trackTitle() = QStringLiteral("Quieto");
    Tick(w);
    return w;
  }
  // A tick and the events it leaves, as the running program has them.
  static void Tick(MainWindow& w) {
    inside(w).onTick();
    QCoreApplication::processEvents();
  }
};

TEST_F(IdleTickTest, UnchangedTicksComposeAndSendNothing) {
  MainWindow& w = StartSettled();
  TransferCounter sent(w);
  const Keys before = KeysOf(w);
  for (int t = 0; t < 10; ++t) Tick(w);
  EXPECT_EQ(KeysOf(w), before);
  EXPECT_EQ(sent.count(), 0);
}

TEST_F(IdleTickTest, EachChangedInputComposesOnce) {
  MainWindow& w = StartSettled();
  struct Case {
    const char* what;
    std::function<void(MainWindow&)> change;
    bool face;   // the face is composed again
    bool meter;  // the meter is
    // Something is sent to the window: not when what changed is what the window already
    // shows.
    bool sends = true;
  };
  const Case cases[] = {
      {"display text", [](MainWindow& t) { inside(t).playback().trackTitle() = QStringLiteral("Otro"); },
       true, false},
      {"volume", [](MainWindow& t) { inside(t).playback().volume() = 64; }, true, false},
      {"length", [](MainWindow& t) { inside(t).playback().length() = 80; }, true, false},
      {"position", [](MainWindow& t) { inside(t).playback().position() = 40; }, true, false},
      {"loop",
       [](MainWindow& t) { inside(t).loopAction()->setChecked(!inside(t).loopAction()->isChecked()); }, true,
       false},
      {"pressed Play",
       [](MainWindow& t) {
         inside(t).mouse().x() = 40;
         inside(t).mouse().y() = 10;
         inside(t).mouse().pressed() = player::Element::Play;
       },
       true, false},
      {"mouse off the pressed button", [](MainWindow& t) { inside(t).mouse().x() = 70; }, true, false},
      {"expanded", [](MainWindow& t) { t.resize(136, 115); }, true, false},
      // What changes lies outside the compact window.
      {"compact", [](MainWindow& t) { t.resize(32, 58); }, true, false, false},
      {"display text while compact",
       [](MainWindow& t) { inside(t).playback().trackTitle() = QStringLiteral("Nada"); }, false, false,
       false},
      {"loop while compact",
       [](MainWindow& t) { inside(t).loopAction()->setChecked(!inside(t).loopAction()->isChecked()); }, false,
       false, false},
      {"wide", [](MainWindow& t) { t.resize(136, 58); }, true, false},
      {"text colour",
       [](MainWindow& t) {
         QPalette p = t.palette();
         p.setColor(QPalette::WindowText, QColor(0x20, 0x40, 0x60));
         t.setPalette(p);
       },
       true, false},
      {"sheet drawn into", [](MainWindow& t) { inside(t).skin().active().setPixel(0, 0, 0xFF102030); }, true,
       false},
      {"another sheet", [](MainWindow& t) { inside(t).skin().active() = CoordinateSheet(150, 80); }, true,
       false},
      {"skin colours", [](MainWindow& t) { inside(t).skinColorsAction()->setChecked(true); }, false, true},
      {"generated colours", [](MainWindow& t) { inside(t).skinColorsAction()->setChecked(false); }, false,
       true},
      {"meter colours", [](MainWindow& t) { inside(t).setUnlitBrightness(inside(t).backgroundActions()[0]); },
       false, true},
      {"face buffer drawn into", [](MainWindow& t) { inside(t).view().faceBuffer().fill(Qt::black); }, true,
       false, false},
      {"meter buffer drawn into", [](MainWindow& t) { inside(t).view().meterBuffer().fill(Qt::black); },
       false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QCoreApplication::processEvents();
    const Keys before = KeysOf(w);
    c.change(w);
    QCoreApplication::processEvents();  // Qt paints a resize itself
    TransferCounter sent(w);
    Tick(w);
    const Keys changed = KeysOf(w);
    EXPECT_EQ(changed.face != before.face, c.face);
    EXPECT_EQ(changed.meter != before.meter, c.meter);
    EXPECT_EQ(sent.count() > 0, c.sends);
    // Once: the next tick finds the inputs it drew.
    sent.reset();
    Tick(w);
    EXPECT_EQ(KeysOf(w), changed);
    EXPECT_EQ(sent.count(), 0);
  }
}

TEST_F(IdleTickTest, ChangingTicksDrawInPlaceWithoutCopies) {
  MainWindow& w = StartSettled();
  const uchar* face = inside(w).view().faceBuffer().constBits();
  const uchar* meter = inside(w).view().meterBuffer().constBits();
  for (int t = 0; t < 6; ++t) {
    inside(w).playback().trackTitle() = t % 2 == 0 ? QStringLiteral("Par") : QStringLiteral("Impar");
    inside(w).skinColorsAction()->setChecked(t % 2 == 0);
    Tick(w);
    // Shared with nothing, so the next composition writes where this one did.
    EXPECT_TRUE(inside(w).view().faceBuffer().isDetached()) << "tick " << t;
    EXPECT_TRUE(inside(w).view().meterBuffer().isDetached()) << "tick " << t;
    EXPECT_EQ(inside(w).view().faceBuffer().constBits(), face) << "tick " << t;
    EXPECT_EQ(inside(w).view().meterBuffer().constBits(), meter) << "tick " << t;
  }
}

TEST_F(IdleTickTest, HiddenOrMinimisedDrawsNothingAndIsRightWhenShownAgain) {
  struct Case {
    const char* what;
    std::function<void(MainWindow&)> leave;
    std::function<void(MainWindow&)> comeBack;
  };
  const Case cases[] = {
      {"hidden", [](MainWindow& t) { t.hide(); }, [](MainWindow& t) { t.show(); }},
      {"minimised", [](MainWindow& t) { t.showMinimized(); }, [](MainWindow& t) { t.showNormal(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MainWindow& w = StartSettled();
    // What the face and the meter are to show once the window is back.
    inside(w).playback().trackTitle() = QStringLiteral("Vuelta");
    inside(w).setUnlitBrightness(inside(w).backgroundActions()[0]);  // "70%"
    Tick(w);
    const QImage face = inside(w).view().faceBuffer().copy();
    const QImage meter = inside(w).view().meterBuffer().copy();
    inside(w).playback().trackTitle() = QStringLiteral("Quieto");
    inside(w).setUnlitBrightness(inside(w).backgroundActions()[4]);  // "30%"
    Tick(w);
    ASSERT_NE(inside(w).view().faceBuffer(), face);
    ASSERT_NE(inside(w).view().meterBuffer(), meter);

    c.leave(w);
    QCoreApplication::processEvents();
    TransferCounter sent(w);
    const Keys before = KeysOf(w);
    inside(w).playback().trackTitle() = QStringLiteral("Vuelta");
    inside(w).setUnlitBrightness(inside(w).backgroundActions()[0]);
    for (int t = 0; t < 5; ++t) Tick(w);
    EXPECT_EQ(KeysOf(w), before);
    EXPECT_EQ(sent.count(), 0);

    // Drawn as the window comes back, before any tick.
    c.comeBack(w);
    EXPECT_EQ(inside(w).view().faceBuffer(), face);
    EXPECT_EQ(inside(w).view().meterBuffer(), meter);
  }
}

}  // namespace
}  // namespace tavro::testing
