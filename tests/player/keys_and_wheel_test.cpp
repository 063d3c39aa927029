// The wheel over the face and the strip steps the volume; the keys on the face run the
// transport, the volume, Loop, "Cargar" and the collapse of the expanded face.
#include "player/logic/keys_and_wheel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWheelEvent>

#include "tests/player/track_steps_fixture.h"

namespace tavro::testing {
namespace {

using player::KeyCommand;

// Shift and the keypad flag leave a key's command as it is, while Ctrl, Alt or Meta make the
// result empty. Of the held keys tried here, Down repeats its step; Space and Right give nothing.
TEST(KeysAndWheelLogicTest, KeyCommands) {
  const struct {
    // The row's own source line goes into the trace, so a failure points at the row and not at the
    // loop.
    int line;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat;
    std::optional<KeyCommand> command;
  } cases[] = {
      {__LINE__, Qt::Key_Space, {}, false, KeyCommand::PlayPause},
      {__LINE__, Qt::Key_S, {}, false, KeyCommand::Stop},
      {__LINE__, Qt::Key_S, Qt::ShiftModifier, false, KeyCommand::Stop},
      {__LINE__, Qt::Key_Left, {}, false, KeyCommand::Previous},
      {__LINE__, Qt::Key_Right, Qt::KeypadModifier, false, KeyCommand::Next},
      {__LINE__, Qt::Key_Up, {}, false, KeyCommand::VolumeUp},
      {__LINE__, Qt::Key_Down, {}, true, KeyCommand::VolumeDown},  // held: steps on
      {__LINE__, Qt::Key_L, {}, false, KeyCommand::Loop},
      {__LINE__, Qt::Key_O, {}, false, KeyCommand::Load},
      {__LINE__, Qt::Key_Escape, {}, false, KeyCommand::Collapse},
      {__LINE__, Qt::Key_Space, {}, true, std::nullopt},  // a held key plays and pauses once
      {__LINE__, Qt::Key_Right, {}, true, std::nullopt},
      {__LINE__, Qt::Key_S, Qt::ControlModifier, false, std::nullopt},
      {__LINE__, Qt::Key_O, Qt::AltModifier, false, std::nullopt},
      {__LINE__, Qt::Key_Left, Qt::MetaModifier, false, std::nullopt},
      {__LINE__, Qt::Key_P, {}, false, std::nullopt},
      {__LINE__, Qt::Key_Return, {}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(player::keyCommand(c.key, c.modifiers, c.autoRepeat), c.command);
  }
}

// One step is 5 and the sum is held at the ends: 50 and 2 steps give 60, 98 and 1 give 100 rather
// than 103. Below zero the hold matters most, since 3 - 5 = -2 put into 16 unsigned bits would
// read 65534.
TEST(KeysAndWheelLogicTest, VolumeStepsStayInside0To100) {
  const struct {
    int line;
    std::uint16_t volume;
    int steps;
    std::uint16_t result;
  } cases[] = {
      {__LINE__, 100, -1, 95}, {__LINE__, 50, 2, 60}, {__LINE__, 98, 1, 100},
      {__LINE__, 3, -1, 0},    {__LINE__, 0, -4, 0},  {__LINE__, 100, 30, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(player::steppedVolume(c.volume, c.steps), c.result);
  }
}

// The part left from earlier turns is added to the new delta and 120 makes a notch: 100 + 50 = 150
// gives one notch and leaves 30. Division is towards zero and the rest keeps its sign, so 40 - 200
// = -160 gives -1 and leaves -40, not -2 and 80.
TEST(KeysAndWheelLogicTest, WheelNotchesAddUpFromParts) {
  const struct {
    int line;
    int remainder;
    int delta;
    int notches;
    int left;
  } cases[] = {
      {__LINE__, 0, 120, 1, 0},      {__LINE__, 0, -240, -2, 0}, {__LINE__, 0, 40, 0, 40},
      {__LINE__, 80, 40, 1, 0},      {__LINE__, 100, 50, 1, 30}, {__LINE__, 40, -40, 0, 0},
      {__LINE__, 40, -200, -1, -40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const player::WheelTurn turn = player::wheelTurn(c.remainder, c.delta);
    EXPECT_EQ(turn.notches, c.notches);
    EXPECT_EQ(turn.remainder, c.left);
  }
}

// Each point is in the coordinates of the widget that gets the event: the strip for the first, the
// window for the others.
const QPoint kOnStrip(10, 30), kOnFace(60, 30), kNowhere(30, 2);

class KeysAndWheelTest : public TrackStepsTest {
 protected:
  // The event is delivered before sendEvent returns, so the volume can be checked on the next
  // line. The inverted flag goes along without changing the delta's sign; undoing it is left to
  // the receiver.
  void Wheel(QWidget* target, QPoint at, int delta, bool inverted = false) {
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, inverted);
    QCoreApplication::sendEvent(target, &wheel);
  }
  // Whether the face shows what it would compose now.
  bool FaceIsCurrent() const {
    // The copy must come before composeFace(), which draws into the buffer being compared. The
    // call thus leaves a fresh face behind.
    const QImage shown = inside(*d).view().faceBuffer().copy();
    inside(*d).composeFace();
    return inside(*d).view().faceBuffer() == shown;
  }
  std::uint16_t Volume() const { return inside(*d).playback().volume(); }
};

TEST_F(KeysAndWheelTest, TheWheelOverTheStripAndTheFaceStepsTheVolume) {
  MainWindow& w = Start();
  w.resize(136, 58);
  QWidget* strip = inside(w).levelStrip();
  Wheel(strip, kOnStrip, -120);
  EXPECT_EQ(Volume(), 0);  // nothing loaded: nothing to set

  d->loadTrack(Wav(QStringLiteral("tone.wav"), 5.0));
  ASSERT_EQ(Volume(), 100);
  // With the tick stopped, a change in the face has to come from the wheel's own handling.
  inside(w).tickTimer().stop();
  const QImage loud = inside(w).view().faceBuffer().copy();
  Wheel(strip, kOnStrip, -120);
  EXPECT_EQ(Volume(), 95);
  EXPECT_EQ(ChannelVolume(), 95u);
  EXPECT_TRUE(FaceIsCurrent());
  EXPECT_NE(inside(w).view().faceBuffer(), loud);

  Wheel(&w, kOnFace, -240);
  EXPECT_EQ(Volume(), 85);
  // Three times -40 makes one notch, 85 to 80; the -240 before was two whole notches and left no
  // remainder to disturb the sum.
  for (int i = 0; i < 3; ++i) Wheel(&w, kOnFace, -40);  // a fine wheel's notch in parts
  EXPECT_EQ(Volume(), 80);
  // Flagged as inverted, +120 counts as one notch down, 80 to 75; taken as it stands it would give
  // 85.
  Wheel(strip, kOnStrip, 120, true);  // reversed scrolling turned back
  EXPECT_EQ(Volume(), 75);
  Wheel(strip, kOnStrip, 120 * 10);
  EXPECT_EQ(Volume(), 100);
  Wheel(&w, kOnFace, -120 * 30);
  EXPECT_EQ(Volume(), 0);
  EXPECT_EQ(ChannelVolume(), 0u);
  // Volume 0 is silence, not a pause: the track plays on.
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
}

// The steps build on one another: the volume keys and Loop act on the track that S stopped, and
// the volume goes 100, 95, 90, 95.
TEST_F(KeysAndWheelTest, KeysOnTheFace) {
  const QString music = MusicFolder();
  MainWindow& w = Start();
  w.activateWindow();
  // focusWidget() is null while no window of the program is active, so the check below needs this
  // wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QTest::mouseClick(&w, Qt::LeftButton, {}, kNowhere);
  ASSERT_EQ(QApplication::focusWidget(), &w);  // a click on the face gives it the keys
  d->loadTrack(music + QStringLiteral("/a1.wav"));
  inside(w).tickTimer().stop();  // the short track must not end under the test

  QTest::keyClick(&w, Qt::Key_Space);
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PAUSED);
  QTest::keyClick(&w, Qt::Key_Space);
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(inside(w).playback().stopped());
  QTest::keyClick(&w, Qt::Key_S);
  EXPECT_TRUE(inside(w).playback().stopped());

  QTest::keyClick(&w, Qt::Key_Down);
  EXPECT_EQ(Volume(), 95);
  // A held key arrives as further presses marked as auto-repeat, which keyClick does not send, so
  // this one is built by hand.
  QKeyEvent held(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
  QCoreApplication::sendEvent(&w, &held);
  EXPECT_EQ(Volume(), 90);
  EXPECT_EQ(ChannelVolume(), 90u);
  QTest::keyClick(&w, Qt::Key_Up);
  EXPECT_EQ(Volume(), 95);

  QTest::keyClick(&w, Qt::Key_L);
  EXPECT_TRUE(inside(w).loopAction()->isChecked());
  EXPECT_FALSE(inside(w).playback().stopped());  // Loop plays
  QTest::keyClick(&w, Qt::Key_L);
  EXPECT_FALSE(inside(w).loopAction()->isChecked());

  QTest::keyClick(&w, Qt::Key_Right);
  EXPECT_EQ(Title(), QStringLiteral("a10"));
  QTest::keyClick(&w, Qt::Key_Left);
  EXPECT_EQ(Title(), QStringLiteral("a1"));

  // No answer is queued in the recording UI, so the dialog returns an empty list, as if cancelled.
  QTest::keyClick(&w, Qt::Key_O);
  EXPECT_EQ(ui.openFilesCalls, 1);

  w.resize(136, 115);
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_EQ(w.height(), 58);
  // Taken after the collapse, so that the second Escape is seen to move nothing; a plain toggle
  // would grow the face to 115 again.
  const int top = w.y();
  QTest::keyClick(&w, Qt::Key_Escape);  // nothing expanded: nothing to hide
  EXPECT_EQ(w.height(), 58);
  EXPECT_EQ(w.y(), top);
}

}  // namespace
}  // namespace tavro::testing
