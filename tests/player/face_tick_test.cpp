// The refresh tick on the real window: level, drag, marquee, position and the two paints,
// with nothing loaded and with a module and a stream played by the real audio layer.
#include <sndfile.h>

#include <QCursor>

#include "audio/layer.h"
#include "tests/common/fixtures.h"
#include "tests/player/face_test.h"
#include "util/version.h"

namespace tavro::testing {
namespace {

using TickTest = FaceTest;

// Runs the window's refresh step by hand: the timer is stopped and onTick is called a known number
// of times, so scrolling, dragging and position can be checked tick by tick. A test sets the state
// a tick reads, calls onTick, then looks at the display text, levels, buffers or window place.
// With a module or stream the audio is paused before its position is set, or playback could move
// it on before the tick reads it.
TEST_F(TickTest, NothingLoadedShowsSilenceAndTheScrollingTitle) {
  MainWindow& w = StartStill();
  inside(w).skin().active() = CoordinateSheet();
  inside(w).stripPanel().levels().left = 77;
  inside(w).stripPanel().levels().right = 77;
  inside(w).playback().position() = 33;
  inside(w).view().meterBuffer().fill(Qt::black);
  inside(w).view().faceBuffer().fill(Qt::black);
  ASSERT_EQ(inside(w).playback().trackTitle(), QStringLiteral(TAVRO_NAME_AND_VERSION));
  std::vector<QString> shown;
  for (int t = 0; t < 4 * 11; ++t) {
    inside(w).onTick();
    // The delay comes to 0 once in four ticks, so 44 ticks give 11 scroll steps, from nine blanks
    // to the whole title.
    if (inside(w).display().delay() == 0) shown.push_back(inside(w).display().text());
  }
  // The failed level query is silence, and both paints ran.
  EXPECT_EQ(inside(w).stripPanel().levels().left, 0);
  EXPECT_EQ(inside(w).stripPanel().levels().right, 0);
  EXPECT_EQ(inside(w).view().meterBuffer(), inside(w).view().unlitMeter());
  EXPECT_TRUE(ShowsBackground(inside(w).view().faceBuffer(), 0, 0, 136, 27, inside(w).skin().active()));
  // No channel, no position query.
  EXPECT_EQ(inside(w).playback().position(), 33);
  ASSERT_EQ(shown.size(), 11u);
  EXPECT_EQ(shown[0], QStringLiteral("         "));
  EXPECT_EQ(shown[10], QStringLiteral(TAVRO_NAME_AND_VERSION));
}

TEST_F(TickTest, ShortTitleIsShownAtTheNextTick) {
  MainWindow& w = StartStill();
  inside(w).playback().trackTitle() = QStringLiteral("Ocho car");
  inside(w).display().text() = QStringLiteral("Cargando");
  inside(w).onTick();
  EXPECT_EQ(inside(w).display().text(), QStringLiteral("Ocho car"));
  inside(w).playback().trackTitle().clear();
  inside(w).onTick();
  EXPECT_EQ(inside(w).display().text(), QString());
}

TEST_F(TickTest, DragMovesTheWindowAfterTheCursor) {
  MainWindow& w = StartStill(136, 58);
  w.move(300, 300);
  inside(w).stripPanel().dragAnchorX() = 10;
  inside(w).stripPanel().dragAnchorY() = 20;
  QCursor::setPos(500, 300);
  ASSERT_EQ(QCursor::pos(), QPoint(500, 300));
  inside(w).onTick();
  // The window goes to the cursor less the anchor less 3: 500 - 10 - 3 = 487 and 300 - 20 - 3 =
  // 277.
  EXPECT_EQ(w.pos(), QPoint(487, 277));
  QCursor::setPos(5, 5);
  inside(w).onTick();
  EXPECT_EQ(w.pos(), QPoint(0, 0));
  // Kept on the 1024 x 768 screen.
  w.resize(32, 58);
  QCursor::setPos(1023, 767);
  inside(w).onTick();
  // Unbounded this would be (1010, 744); the limits are 1024 - 32 = 992 and 768 - 58 = 710.
  EXPECT_EQ(w.pos(), QPoint(992, 710));
  EXPECT_EQ(w.size(), QSize(32, 58));
  // No anchor, no drag.
  inside(w).stripPanel().dragAnchorX() = 0;
  // The other anchor is still 20, so a zero in x alone ends the drag.
  QCursor::setPos(400, 400);
  inside(w).onTick();
  EXPECT_EQ(w.pos(), QPoint(992, 710));
}

TEST_F(TickTest, ModuleShowsItsOrderAndRow) {
  const std::string module =
      fixtures::WriteModule(AppDir().toStdString(), fixtures::Format::Xm, "a long module title", 8, 64);
  MainWindow& w = StartStill();
  d->loadTrack(QString::fromStdString(module));
  ASSERT_NE(inside(w).playback().musicHandle(), 0u);
  ASSERT_TRUE(BASS_Pause());
  // The order goes in the low word and the row in the high word.
  ASSERT_TRUE(BASS_ChannelSetPosition(inside(w).playback().musicHandle(), MAKELONG(5, 12)));
  for (int t = 0; t < 5; ++t) {  // the title's scroll steps never show
    inside(w).onTick();
    EXPECT_EQ(inside(w).display().text(), QStringLiteral("005x012"));
  }
  EXPECT_EQ(inside(w).playback().position(), 5);
}

TEST_F(TickTest, StreamPositionIsInUnitsOfAThousandBytes) {
  // Mono 16-bit at 8000 Hz: 16000 bytes a second.
  const std::string tone = fixtures::WriteTone(Path(QStringLiteral("tone.wav")).toStdString(), 8000, 1, 330.0,
                                               0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  MainWindow& w = StartStill();
  d->loadTrack(QString::fromStdString(tone));
  ASSERT_NE(inside(w).playback().streamHandle(), 0u);
  ASSERT_TRUE(BASS_Pause());
  // The division drops the remainder: 5000998 gives 5000, where rounding would give 5001. The
  // offset is even, to fall on a 16-bit sample, and lies within the tone's 330 x 16000 = 5280000
  // bytes.
  ASSERT_TRUE(BASS_ChannelSetPosition(inside(w).playback().streamHandle(), 5000998));
  inside(w).playback().trackTitle() = QStringLiteral("tono");
  inside(w).onTick();
  EXPECT_EQ(inside(w).playback().position(), 5000);
  EXPECT_EQ(inside(w).display().text(), QStringLiteral("tono"));
}

}  // namespace
}  // namespace tavro::testing
