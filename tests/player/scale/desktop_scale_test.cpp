// The face where the desktop scales by itself (Qt's device pixel ratio from
// QT_SCALE_FACTOR): every face pixel an exact square of device pixels, docked and dragged
// in the scaled screen's corner, the face's own logic in face pixels as at 1x.
#include <QCursor>
#include <QTest>

#include "player/logic/face_scale.h"
#include "tests/player/face_scale_checks.h"
#include "tests/player/playback_fixture.h"

namespace tavro::testing {
namespace {

class DesktopScaleTest : public PlaybackTest {
 protected:
  static int Ratio() { return QString::fromLatin1(TAVRO_TEST_SCALE_FACTOR).toInt(); }
  static QRect Screen() { return QGuiApplication::primaryScreen()->geometry(); }
};

TEST_F(DesktopScaleTest, TheFaceIsAnExactEnlargement) {
  MainWindow& w = Start();
  ASSERT_EQ(w.devicePixelRatio(), Ratio());
  // The screen of 1024 x 768 device pixels, in logical pixels.
  ASSERT_EQ(Screen().size(), QSize(1024, 768) / Ratio());
  // The desktop's ratio is the scale: the player adds nothing of its own.
  EXPECT_EQ(inside(w).zoom(), 1);
  EXPECT_TRUE(inside(w).sizeActions()[static_cast<std::size_t>(Ratio() - 1)]->isChecked());
  EXPECT_EQ(w.geometry(), QRect(Screen().width() - 32, Screen().height() - 58 - 28, 32, 58));

  d->loadTrack(Module(QStringLiteral("song.xm"), "A long title", 4, 64));
  inside(w).tickTimer().stop();
  inside(w).onTick();
  EXPECT_TRUE(ShowsTheFaceInBlocks(w, Ratio()));
  w.toggleWidth();
  EXPECT_EQ(w.geometry().right(), Screen().right());
  inside(w).display().text() = QStringLiteral("ÁÑ¿x9");
  inside(w).composeFace();
  EXPECT_TRUE(ShowsTheFaceInBlocks(w, Ratio()));
  EXPECT_EQ(inside(w).view().faceBuffer().size(), QSize(136, 58));
  EXPECT_EQ(inside(w).view().meterBuffer().size(), QSize(19, 52));

  // Dragged by the strip in logical pixels, kept on the scaled screen.
  inside(w).stripPressed(player::MouseButton::Left, 10, 20);
  QCursor::setPos(200, 150);
  inside(w).onTick();
  EXPECT_EQ(w.pos(), QPoint(200 - 13, 150 - 23));
  QCursor::setPos(Screen().bottomRight());
  inside(w).onTick();
  EXPECT_EQ(w.geometry().bottomRight(), Screen().bottomRight());
  inside(w).stripReleased(player::MouseButton::Left, 10, 20);

  // The buttons where they are drawn.
  QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(95, 14));
  EXPECT_TRUE(inside(w).playback().stopped());
}

TEST_F(DesktopScaleTest, TamanoAboveTheDesktopsRatio) {
  MainWindow& w = Start();
  inside(w).tickTimer().stop();
  inside(w).sizeActions()[2]->trigger();  // 3x
  const int zoom = player::faceZoom(3, Ratio());
  EXPECT_EQ(inside(w).zoom(), zoom);
  EXPECT_EQ(w.size(), QSize(32, 58) * zoom);
  EXPECT_EQ(w.geometry().bottomRight(), QPoint(Screen().width() - 1, Screen().height() - 28 - 1));
  inside(w).onTick();
  EXPECT_TRUE(ShowsTheFaceInBlocks(w, Ratio() * zoom));
}

}  // namespace
}  // namespace tavro::testing
