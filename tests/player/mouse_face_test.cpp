// Mouse control of the face against the real audio layer: buttons act on a release over
// the element that was pressed, the volume slot and the position bar act while the left
// button drags in them, and the expand button toggles the height.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "player/element.h"
#include "player/tray.h"
#include "tests/player/playback_fixture.h"
#include "util/settings.h"

namespace tavro::testing {
namespace {

constexpr std::uint8_t kLeft = 0;
constexpr std::uint8_t kRight = 1;
constexpr std::uint8_t kMiddle = 2;

// A point inside each element, and one outside them all.
const QPoint kPlay(45, 14), kPause(70, 14), kStop(95, 14), kPrev(110, 20), kNext(125, 8);
const QPoint kLoad(113, 32), kLoop(100, 32), kExpand(87, 32), kNowhere(30, 2);

class MouseTest : public PlaybackTest {
 protected:
  // The wide face with a slow module at order 5, paused or stopped as a test needs.
  TD& WideWithModule(int orders = 8) {
    TD& w = Start();
    w.resize(136, 58);
    LoadTrack(Module(QStringLiteral("slow.xm"), "slow", orders, 64));
    EXPECT_NE(w.S.MusicHandle, 0u);
    BASS_ChannelSetPosition(w.S.MusicHandle, MAKELONG(5, 0));
    return w;
  }
  void Click(std::uint8_t button, QPoint p) {
    d->FormMouseDown(button, p.x(), p.y());
    d->FormMouseUp(button, p.x(), p.y());
  }
};

TEST_F(MouseTest, PlayActsOnceAtTheRelease) {
  TD& w = WideWithModule();
  w.StopBClick();
  w.FormMouseDown(kLeft, kPlay.x(), kPlay.y());
  EXPECT_EQ(w.S.PressedElement, player::elPlay);
  EXPECT_TRUE(w.S.Stopped);  // nothing at the press
  w.FormMouseUp(kLeft, kPlay.x(), kPlay.y());
  EXPECT_FALSE(w.S.Stopped);
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  EXPECT_EQ(LOWORD(Position()), 0);
  EXPECT_EQ(w.S.PressedElement, player::elNone);
}

TEST_F(MouseTest, ReleaseMustBeOverThePressedElement) {
  TD& w = WideWithModule();
  w.StopBClick();
  w.FormMouseDown(kLeft, kPlay.x(), kPlay.y());
  w.FormMouseUp(kLeft, kPause.x(), kPause.y());
  EXPECT_TRUE(w.S.Stopped);
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_STOPPED);
  EXPECT_EQ(w.S.PressedElement, player::elNone);

  // Off the button and back before the release: it acts.
  w.FormMouseDown(kLeft, kPlay.x(), kPlay.y());
  w.FormMouseMove(kPause.x(), kPause.y());
  w.FormMouseMove(kPlay.x(), kPlay.y());
  w.FormMouseUp(kLeft, kPlay.x(), kPlay.y());
  EXPECT_FALSE(w.S.Stopped);
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
}

// Qt's own events: the button codes arrive as the face expects, and any button clicks.
TEST_F(MouseTest, RightAndMiddleClicksActLikeLeftOnes) {
  TD& w = WideWithModule();
  QTest::mouseClick(&w, Qt::RightButton, {}, kStop);
  EXPECT_EQ(w.S.FaceButton, kRight);
  EXPECT_TRUE(w.S.Stopped);
  EXPECT_FALSE(w.Tray->Animated());
  QTest::mouseClick(&w, Qt::MiddleButton, {}, kPlay);
  EXPECT_EQ(w.S.FaceButton, kMiddle);
  EXPECT_FALSE(w.S.Stopped);
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  QTest::mouseClick(&w, Qt::LeftButton, {}, kPause);
  EXPECT_EQ(w.S.FaceButton, kLeft);
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PAUSED);
  EXPECT_EQ(w.S.PressedElement, player::elNone);
}

TEST_F(MouseTest, EachButtonRunsItsCommand) {
  TD& w = WideWithModule();
  Click(kLeft, kPause);
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PAUSED);
  const DWORD paused = Position();

  Click(kLeft, kPrev);
  Click(kLeft, kNext);
  Click(kLeft, kNowhere);
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PAUSED);
  EXPECT_EQ(Position(), paused);

  Click(kLeft, kLoop);
  EXPECT_TRUE(w.Loop1->isChecked());
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);  // Loop plays

  Click(kLeft, kStop);
  EXPECT_TRUE(w.S.Stopped);

  Click(kLeft, kLoad);
  EXPECT_EQ(ui.openFilesCalls, 1);

  Click(kLeft, kExpand);
  EXPECT_EQ(w.height(), 115);
}

TEST_F(MouseTest, VolumeFollowsALeftDragInsideTheSlot) {
  TD& w = Start();
  w.resize(136, 58);
  LoadTrack(Wav(QStringLiteral("tone.wav"), 5.0));
  ASSERT_EQ(ChannelVolume(), 100u);

  w.FormMouseDown(kLeft, 26, 28);
  EXPECT_EQ(w.S.Volume, 50);
  EXPECT_EQ(ChannelVolume(), 50u);
  w.FormMouseMove(27, 53);
  EXPECT_EQ(w.S.Volume, 0);
  EXPECT_EQ(ChannelVolume(), 0u);
  w.FormMouseMove(30, 20);  // outside the slot: nothing until the pointer comes back
  EXPECT_EQ(w.S.Volume, 0);
  w.FormMouseMove(25, 4);
  EXPECT_EQ(w.S.Volume, 98);
  EXPECT_EQ(ChannelVolume(), 98u);
  w.FormMouseUp(kLeft, 25, 4);
  w.FormMouseMove(26, 28);  // released: no drag
  EXPECT_EQ(w.S.Volume, 98);

  w.FormMouseDown(kRight, 26, 28);  // only the left button drags
  EXPECT_EQ(w.S.Volume, 98);
  EXPECT_EQ(ChannelVolume(), 98u);
  w.FormMouseUp(kRight, 26, 28);

  w.FormMouseDown(kLeft, 40, 10);  // a press elsewhere does not drag the slot
  w.FormMouseMove(26, 28);
  EXPECT_EQ(w.S.Volume, 98);
}

TEST_F(MouseTest, SlotAndBarDoNothingWithoutATrack) {
  TD& w = Start();
  w.resize(136, 58);
  w.S.Volume = 33;
  w.S.LengthValue = 5000;
  w.S.PositionValue = 7;
  w.FormMouseDown(kLeft, 26, 28);
  w.FormMouseUp(kLeft, 26, 28);
  w.FormMouseDown(kLeft, 84, 45);
  w.FormMouseUp(kLeft, 84, 45);
  EXPECT_EQ(w.S.Volume, 33);
  EXPECT_EQ(w.S.PositionValue, 7);
}

TEST_F(MouseTest, SeekingAStreamMovesToTheColumnsShareOfItsLength) {
  TD& w = Start();
  w.resize(136, 58);
  LoadTrack(Wav(QStringLiteral("long.wav"), 50.0, 25000, 2));  // 5,000,000 bytes
  ASSERT_EQ(w.S.LengthValue, 5000);
  w.PauseBClick();  // a paused stream stays where it is put

  w.FormMouseDown(kLeft, 84, 45);
  EXPECT_EQ(w.S.PositionValue, 2525);
  EXPECT_EQ(Position(), 2525000u);
  w.FormMouseMove(34, 54);
  EXPECT_EQ(w.S.PositionValue, 0);
  EXPECT_EQ(Position(), 0u);
  w.FormMouseMove(84, 39);  // above the bar: nothing
  EXPECT_EQ(Position(), 0u);
  w.FormMouseUp(kLeft, 84, 39);
  EXPECT_EQ(w.S.PressedElement, player::elNone);
}

TEST_F(MouseTest, SeekingAModuleMovesToAnOrderAtRowZero) {
  TD& w = WideWithModule(40);
  ASSERT_EQ(w.S.LengthValue, 40);
  w.PauseBClick();
  ASSERT_TRUE(BASS_ChannelSetPosition(w.S.MusicHandle, MAKELONG(3, 7)));

  w.FormMouseDown(kLeft, 84, 45);
  EXPECT_EQ(w.S.PositionValue, 20);
  EXPECT_EQ(Position(), MAKELONG(20, 0));
  // The last column asks for order 40, one past the last: the layer may refuse it.
  w.FormMouseMove(133, 45);
  EXPECT_EQ(w.S.PositionValue, 40);
  w.FormMouseUp(kLeft, 133, 45);
}

TEST_F(MouseTest, PointerCoordinatesAreKeptAsUnsigned16Bits) {
  TD& w = Start();
  w.FormMouseMove(-1, -2);
  EXPECT_EQ(w.S.MouseFaceX, 65535);
  EXPECT_EQ(w.S.MouseFaceY, 65534);
  w.FormMouseMove(120, 14);
  EXPECT_EQ(w.S.MouseFaceX, 120);
  EXPECT_EQ(w.S.MouseFaceY, 14);
}

TEST_F(MouseTest, ExpandGrowsInsideTheScreenAndCollapsingKeepsTheTop) {
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().height(), 768);
  TD& w = Start();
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
  TD& w = WideWithModule();
  ASSERT_TRUE(QFile::remove(IniPath()));
  ASSERT_TRUE(QDir().mkdir(IniPath()));
  w.FormMouseDown(kLeft, kLoop.x(), kLoop.y());
  EXPECT_THROW(w.FormMouseUp(kLeft, kLoop.x(), kLoop.y()), util::SettingsWriteError);
  EXPECT_EQ(w.S.PressedElement, player::elNone);
}

}  // namespace
}  // namespace tavro::testing
