// Mouse control of the face against the real audio layer: buttons act on a release over
// the element that was pressed, the volume slot and the position bar act while the left
// button drags in them, and the expand button toggles the height.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "player/logic/face_elements.h"
#include "player/tray.h"
#include "tests/player/playback_fixture.h"
#include "util/settings.h"

namespace tavro::testing {
namespace {

constexpr player::MouseButton kLeft = player::MouseButton::Left;
constexpr player::MouseButton kRight = player::MouseButton::Right;
constexpr player::MouseButton kMiddle = player::MouseButton::Middle;

// A point inside each element, and one outside them all.
const QPoint kPlay(45, 14), kPause(70, 14), kStop(95, 14), kPrev(110, 20), kNext(125, 8);
const QPoint kLoad(113, 32), kLoop(100, 32), kExpand(87, 32), kNowhere(30, 2);

class MouseTest : public PlaybackTest {
 protected:
  // The wide face with a slow module at order 5, paused or stopped as a test needs.
  MainWindow& WideWithModule(int orders = 8) {
    MainWindow& w = Start();
    w.resize(136, 58);
    d->loadTrack(Module(QStringLiteral("slow.xm"), "slow", orders, 64));
    EXPECT_NE(inside(w).playback().musicHandle(), 0u);
    BASS_ChannelSetPosition(inside(w).playback().musicHandle(), MAKELONG(5, 0));
    return w;
  }
  void Click(player::MouseButton button, QPoint p) {
    inside(*d).facePressed(button, p.x(), p.y());
    inside(*d).faceReleased(button, p.x(), p.y());
  }
};

TEST_F(MouseTest, PlayActsOnceAtTheRelease) {
  MainWindow& w = WideWithModule();
  w.stop();
  inside(w).facePressed(kLeft, kPlay.x(), kPlay.y());
  EXPECT_EQ(inside(w).mouse().pressed(), player::Element::Play);
  EXPECT_TRUE(inside(w).playback().stopped());  // nothing at the press
  inside(w).faceReleased(kLeft, kPlay.x(), kPlay.y());
  EXPECT_FALSE(inside(w).playback().stopped());
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  EXPECT_EQ(LOWORD(Position()), 0);
  EXPECT_EQ(inside(w).mouse().pressed(), player::Element::None);
}

TEST_F(MouseTest, ReleaseMustBeOverThePressedElement) {
  MainWindow& w = WideWithModule();
  w.stop();
  inside(w).facePressed(kLeft, kPlay.x(), kPlay.y());
  inside(w).faceReleased(kLeft, kPause.x(), kPause.y());
  EXPECT_TRUE(inside(w).playback().stopped());
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_STOPPED);
  EXPECT_EQ(inside(w).mouse().pressed(), player::Element::None);

  // Off the button and back before the release: it acts.
  inside(w).facePressed(kLeft, kPlay.x(), kPlay.y());
  inside(w).faceMoved(kPause.x(), kPause.y());
  inside(w).faceMoved(kPlay.x(), kPlay.y());
  inside(w).faceReleased(kLeft, kPlay.x(), kPlay.y());
  EXPECT_FALSE(inside(w).playback().stopped());
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
}

// Qt's own events: the button codes arrive as the face expects, and any button clicks.
TEST_F(MouseTest, RightAndMiddleClicksActLikeLeftOnes) {
  MainWindow& w = WideWithModule();
  QTest::mouseClick(&w, Qt::RightButton, {}, kStop);
  EXPECT_EQ(inside(w).mouse().button(), kRight);
  EXPECT_TRUE(inside(w).playback().stopped());
  EXPECT_FALSE(inside(w).tray()->isAnimated());
  QTest::mouseClick(&w, Qt::MiddleButton, {}, kPlay);
  EXPECT_EQ(inside(w).mouse().button(), kMiddle);
  EXPECT_FALSE(inside(w).playback().stopped());
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  QTest::mouseClick(&w, Qt::LeftButton, {}, kPause);
  EXPECT_EQ(inside(w).mouse().button(), kLeft);
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PAUSED);
  EXPECT_EQ(inside(w).mouse().pressed(), player::Element::None);
}

TEST_F(MouseTest, EachButtonRunsItsCommand) {
  MainWindow& w = WideWithModule();
  Click(kLeft, kPause);
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PAUSED);
  const DWORD paused = Position();

  Click(kLeft, kPrev);
  Click(kLeft, kNext);
  Click(kLeft, kNowhere);
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PAUSED);
  EXPECT_EQ(Position(), paused);

  Click(kLeft, kLoop);
  EXPECT_TRUE(inside(w).loopAction()->isChecked());
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);  // Loop plays

  Click(kLeft, kStop);
  EXPECT_TRUE(inside(w).playback().stopped());

  Click(kLeft, kLoad);
  EXPECT_EQ(ui.openFilesCalls, 1);

  Click(kLeft, kExpand);
  EXPECT_EQ(w.height(), 115);
}

TEST_F(MouseTest, VolumeFollowsALeftDragInsideTheSlot) {
  MainWindow& w = Start();
  w.resize(136, 58);
  d->loadTrack(Wav(QStringLiteral("tone.wav"), 5.0));
  ASSERT_EQ(ChannelVolume(), 100u);

  inside(w).facePressed(kLeft, 26, 28);
  EXPECT_EQ(inside(w).playback().volume(), 50);
  EXPECT_EQ(ChannelVolume(), 50u);
  inside(w).faceMoved(27, 53);
  EXPECT_EQ(inside(w).playback().volume(), 0);
  EXPECT_EQ(ChannelVolume(), 0u);
  inside(w).faceMoved(30, 20);  // outside the slot: nothing until the pointer comes back
  EXPECT_EQ(inside(w).playback().volume(), 0);
  inside(w).faceMoved(25, 4);
  EXPECT_EQ(inside(w).playback().volume(), 98);
  EXPECT_EQ(ChannelVolume(), 98u);
  inside(w).faceReleased(kLeft, 25, 4);
  inside(w).faceMoved(26, 28);  // released: no drag
  EXPECT_EQ(inside(w).playback().volume(), 98);

  inside(w).facePressed(kRight, 26, 28);  // only the left button drags
  EXPECT_EQ(inside(w).playback().volume(), 98);
  EXPECT_EQ(ChannelVolume(), 98u);
  inside(w).faceReleased(kRight, 26, 28);

  inside(w).facePressed(kLeft, 40, 10);  // a press elsewhere does not drag the slot
  inside(w).faceMoved(26, 28);
  EXPECT_EQ(inside(w).playback().volume(), 98);
}

TEST_F(MouseTest, SlotAndBarDoNothingWithoutATrack) {
  MainWindow& w = Start();
  w.resize(136, 58);
  inside(w).playback().volume() = 33;
  inside(w).playback().length() = 5000;
  inside(w).playback().position() = 7;
  inside(w).facePressed(kLeft, 26, 28);
  inside(w).faceReleased(kLeft, 26, 28);
  inside(w).facePressed(kLeft, 84, 45);
  inside(w).faceReleased(kLeft, 84, 45);
  EXPECT_EQ(inside(w).playback().volume(), 33);
  EXPECT_EQ(inside(w).playback().position(), 7);
}

TEST_F(MouseTest, SeekingAStreamMovesToTheColumnsShareOfItsLength) {
  MainWindow& w = Start();
  w.resize(136, 58);
  d->loadTrack(Wav(QStringLiteral("long.wav"), 50.0, 25000, 2));  // 5,000,000 bytes
  ASSERT_EQ(inside(w).playback().length(), 5000);
  w.pause();  // a paused stream stays where it is put

  inside(w).facePressed(kLeft, 84, 45);
  EXPECT_EQ(inside(w).playback().position(), 2525);
  EXPECT_EQ(Position(), 2525000u);
  inside(w).faceMoved(34, 54);
  EXPECT_EQ(inside(w).playback().position(), 0);
  EXPECT_EQ(Position(), 0u);
  inside(w).faceMoved(84, 39);  // above the bar: nothing
  EXPECT_EQ(Position(), 0u);
  inside(w).faceReleased(kLeft, 84, 39);
  EXPECT_EQ(inside(w).mouse().pressed(), player::Element::None);
}

TEST_F(MouseTest, SeekingAModuleMovesToAnOrderAtRowZero) {
  MainWindow& w = WideWithModule(40);
  ASSERT_EQ(inside(w).playback().length(), 40);
  w.pause();
  ASSERT_TRUE(BASS_ChannelSetPosition(inside(w).playback().musicHandle(), MAKELONG(3, 7)));

  inside(w).facePressed(kLeft, 84, 45);
  EXPECT_EQ(inside(w).playback().position(), 20);
  EXPECT_EQ(Position(), MAKELONG(20, 0));
  // The last column asks for order 40, one past the last: the layer may refuse it.
  inside(w).faceMoved(133, 45);
  EXPECT_EQ(inside(w).playback().position(), 40);
  inside(w).faceReleased(kLeft, 133, 45);
}

TEST_F(MouseTest, PointerCoordinatesAreKeptAsUnsigned16Bits) {
  MainWindow& w = Start();
  inside(w).faceMoved(-1, -2);
  EXPECT_EQ(inside(w).mouse().x(), 65535);
  EXPECT_EQ(inside(w).mouse().y(), 65534);
  inside(w).faceMoved(120, 14);
  EXPECT_EQ(inside(w).mouse().x(), 120);
  EXPECT_EQ(inside(w).mouse().y(), 14);
}

TEST_F(MouseTest, ExpandGrowsInsideTheScreenAndCollapsingKeepsTheTop) {
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().height(), 768);
  MainWindow& w = Start();
  const struct {
    int line;
    int top;
    int grownTop;
  } cases[] = {
      {__LINE__, 682, 653},  // the docked window: grows up to end at the bottom edge
      {__LINE__, 653, 653},  // ends exactly at the edge
      {__LINE__, 100, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    w.resize(136, 58);
    w.move(888, c.top);
    Click(kLeft, kExpand);
    EXPECT_EQ(w.height(), 115);
    EXPECT_EQ(w.y(), c.grownTop);
    EXPECT_EQ(w.x(), 888);
    Click(kLeft, kExpand);
    EXPECT_EQ(w.height(), 58);
    EXPECT_EQ(w.y(), c.grownTop);
  }
}

// A command that throws (here a refused settings write) still releases the element, so
// that no pressed image stays on the face.
TEST_F(MouseTest, ReleaseClearsThePressedElementEvenWhenTheCommandFails) {
  MainWindow& w = WideWithModule();
  ASSERT_TRUE(QFile::remove(IniPath()));
  ASSERT_TRUE(QDir().mkdir(IniPath()));
  inside(w).facePressed(kLeft, kLoop.x(), kLoop.y());
  EXPECT_THROW(inside(w).faceReleased(kLeft, kLoop.x(), kLoop.y()), util::SettingsWriteError);
  EXPECT_EQ(inside(w).mouse().pressed(), player::Element::None);
}

}  // namespace
}  // namespace tavro::testing
