// The refresh tick on the real window: level, drag, marquee, position and the two paints,
// with nothing loaded and with a module and a stream played by the real audio layer.
#include <sndfile.h>

#include <QCursor>

#include "audio/layer.h"
#include "tests/common/fixtures.h"
#include "tests/player/face_test.h"

namespace tavro::testing {
namespace {

using TickTest = FaceTest;

TEST_F(TickTest, NothingLoadedShowsSilenceAndTheScrollingTitle) {
  TD& w = StartStill();
  w.BGI.Picture = CoordinateSheet();
  w.S.LevelLeft = 77;
  w.S.LevelRight = 77;
  w.S.PositionValue = 33;
  w.S.MeterBuffer.fill(Qt::black);
  w.S.FaceBuffer.fill(Qt::black);
  ASSERT_EQ(w.S.TrackTitle, QStringLiteral("Tavro 2.1"));
  std::vector<QString> shown;
  for (int t = 0; t < 4 * 11; ++t) {
    w.FastTTimer();
    if (w.S.MarqueeDelay == 0) shown.push_back(w.S.DisplayText);
  }
  // The failed level query is silence, and both paints ran.
  EXPECT_EQ(w.S.LevelLeft, 0);
  EXPECT_EQ(w.S.LevelRight, 0);
  EXPECT_EQ(w.S.MeterBuffer, w.S.DarkBars);
  EXPECT_TRUE(ShowsBackground(w.S.FaceBuffer, 0, 0, 136, 27, w.BGI.Picture));
  // No channel, no position query.
  EXPECT_EQ(w.S.PositionValue, 33);
  ASSERT_EQ(shown.size(), 11u);
  EXPECT_EQ(shown[0], QStringLiteral("         "));
  EXPECT_EQ(shown[10], QStringLiteral("Tavro 2.1"));
}

TEST_F(TickTest, ShortTitleIsShownAtTheNextTick) {
  TD& w = StartStill();
  w.S.TrackTitle = QStringLiteral("Ocho car");
  w.S.DisplayText = QStringLiteral("Cargando");
  w.FastTTimer();
  EXPECT_EQ(w.S.DisplayText, QStringLiteral("Ocho car"));
  w.S.TrackTitle.clear();
  w.FastTTimer();
  EXPECT_EQ(w.S.DisplayText, QString());
}

TEST_F(TickTest, DragMovesTheWindowAfterTheCursor) {
  TD& w = StartStill(136, 58);
  w.move(300, 300);
  w.S.DragAnchorX = 10;
  w.S.DragAnchorY = 20;
  QCursor::setPos(500, 300);
  ASSERT_EQ(QCursor::pos(), QPoint(500, 300));
  w.FastTTimer();
  EXPECT_EQ(w.pos(), QPoint(487, 277));
  QCursor::setPos(5, 5);
  w.FastTTimer();
  EXPECT_EQ(w.pos(), QPoint(0, 0));
  // Kept on the 1024 x 768 screen.
  w.resize(32, 58);
  QCursor::setPos(1023, 767);
  w.FastTTimer();
  EXPECT_EQ(w.pos(), QPoint(992, 710));
  EXPECT_EQ(w.size(), QSize(32, 58));
  // No anchor, no drag.
  w.S.DragAnchorX = 0;
  QCursor::setPos(400, 400);
  w.FastTTimer();
  EXPECT_EQ(w.pos(), QPoint(992, 710));
}

TEST_F(TickTest, ModuleShowsItsOrderAndRow) {
  const std::string module =
      fixtures::WriteModule(AppDir().toStdString(), fixtures::Format::Xm, "a long module title", 8, 64);
  TD& w = StartStill();
  LoadTrack(QString::fromStdString(module));
  ASSERT_NE(w.S.MusicHandle, 0u);
  ASSERT_TRUE(BASS_Pause());
  ASSERT_TRUE(BASS_ChannelSetPosition(w.S.MusicHandle, MAKELONG(5, 12)));
  for (int t = 0; t < 5; ++t) {  // the title's scroll steps never show
    w.FastTTimer();
    EXPECT_EQ(w.S.DisplayText, QStringLiteral("005x012"));
  }
  EXPECT_EQ(w.S.PositionValue, 5);
}

TEST_F(TickTest, StreamPositionIsInUnitsOfAThousandBytes) {
  // Mono 16-bit at 8000 Hz: 16000 bytes a second.
  const std::string tone = fixtures::WriteTone(Path(QStringLiteral("tone.wav")).toStdString(), 8000, 1, 330.0,
                                               0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  TD& w = StartStill();
  LoadTrack(QString::fromStdString(tone));
  ASSERT_NE(w.S.StreamHandle, 0u);
  ASSERT_TRUE(BASS_Pause());
  ASSERT_TRUE(BASS_ChannelSetPosition(w.S.StreamHandle, 5000998));
  w.S.TrackTitle = QStringLiteral("tono");
  w.FastTTimer();
  EXPECT_EQ(w.S.PositionValue, 5000);
  EXPECT_EQ(w.S.DisplayText, QStringLiteral("tono"));
}

}  // namespace
}  // namespace tavro::testing
