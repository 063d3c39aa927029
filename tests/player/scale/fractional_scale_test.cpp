// The face on a fractional desktop scale (QT_SCALE_FACTOR 1.25, 1.5, 1.75), where Qt's
// logical pixels fall on 1 or 2 device pixels in turn: every face pixel a square of whole
// device pixels, the face docked on the screen's device corner as at 1, widened, expanded,
// dragged and pressed in face pixels.
#include <QCursor>
#include <QTest>
#include <cmath>

#include "player/logic/face_scale.h"
#include "tests/player/face_scale_checks.h"
#include "tests/player/playback_fixture.h"

namespace tavro::testing {
namespace {

class FractionalScaleTest : public PlaybackTest {
 protected:
  static qreal Ratio() { return QString::fromLatin1(TAVRO_TEST_SCALE_FACTOR).toDouble(); }
  static QSize DeviceScreen() { return {TAVRO_TEST_SCREEN_WIDTH, TAVRO_TEST_SCREEN_HEIGHT}; }
  // The device pixels of the window: its size as its backing store holds it once
  // painted, its place as Qt rounds it.
  static QRect DeviceGeometry(MainWindow& w) {
    w.repaint();
    const QPaintDevice* device = w.backingStore()->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image) return {};
    const QImage& image = *static_cast<const QImage*>(device);
    return {player::toDevice(w.x(), Ratio()), player::toDevice(w.y(), Ratio()), image.width(),
            image.height()};
  }
  static int TaskbarRoom() { return qRound(28 * Ratio()); }
  // The logical point over the middle of face pixel `face` of a window whose face stands
  // `lead` device pixels in.
  static QPoint Over(QPoint face, int block, QPoint lead) {
    const auto at = [&](int p, int l) { return int(std::floor((l + p * block + block / 2.0) / Ratio())); };
    return {at(face.x(), lead.x()), at(face.y(), lead.y())};
  }
  static QPoint Lead(MainWindow& w, QSize face, int block) {
    const QRect g = DeviceGeometry(w);
    return {g.width() - face.width() * block, g.height() - face.height() * block};
  }
};

TEST_F(FractionalScaleTest, TheFaceStaysDockedInWholeSquares) {
  MainWindow& w = Start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_DOUBLE_EQ(w.devicePixelRatioF(), Ratio());
  // "Tamaño" marks the ratio's nearest whole scale, and the face is drawn at it: 1 device
  // pixel a face pixel at 1.25, 2 at 1.5 and 1.75.
  const int block = qRound(Ratio()) == 1 ? 1 : 2;
  EXPECT_TRUE(inside(w).sizeActions()[static_cast<std::size_t>(block - 1)]->isChecked());
  d->loadTrack(Module(QStringLiteral("song.xm"), "A long title", 4, 64));
  inside(w).tickTimer().stop();
  const QPoint corner(DeviceScreen().width(), DeviceScreen().height() - TaskbarRoom());

  for (const int width : {32, 136}) {
    SCOPED_TRACE(width);
    if (width == 136) w.toggleWidth();
    inside(w).onTick();
    EXPECT_EQ(DeviceGeometry(w).bottomRight() + QPoint(1, 1), corner);
    EXPECT_TRUE(StoresTheFaceInBlocks(w, block));
  }
  inside(w).display().text() = QStringLiteral("ÁÑ¿x9");
  inside(w).composeFace();
  EXPECT_TRUE(StoresTheFaceInBlocks(w, block));

  // Expanded from the corner the face rises to the screen's bottom edge; collapsed, it
  // keeps its top.
  w.toggleHeight();
  EXPECT_EQ(DeviceGeometry(w).bottomRight() + QPoint(1, 1), QPoint(corner.x(), DeviceScreen().height()));
  const int top = DeviceGeometry(w).bottom() + 1 - 115 * block;
  w.toggleHeight();
  EXPECT_EQ(DeviceGeometry(w).bottomRight() + QPoint(1, 1), QPoint(corner.x(), top + 58 * block));
  inside(w).onTick();
  EXPECT_TRUE(StoresTheFaceInBlocks(w, block));

  // The buttons where they are drawn: Stop, then Play.
  const QPoint lead = Lead(w, {136, 58}, block);
  QTest::mouseClick(&w, Qt::LeftButton, {}, Over({95, 14}, block, lead));
  EXPECT_TRUE(inside(w).playback().stopped());
  QTest::mouseClick(&w, Qt::LeftButton, {}, Over({45, 14}, block, lead));
  EXPECT_FALSE(inside(w).playback().stopped());

  // Dragged by the strip into the screen's corner, the face meets its device edges.
  inside(w).stripPressed(player::MouseButton::Left, 10, 20);
  QCursor::setPos(200, 150);
  inside(w).onTick();
  EXPECT_EQ(w.pos(), QPoint(200, 150) - QPoint(10, 20) - inside(w).meterPanel()->pos());
  QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
  inside(w).onTick();
  EXPECT_EQ(DeviceGeometry(w).bottomRight() + QPoint(1, 1),
            QPoint(DeviceScreen().width(), DeviceScreen().height()));
  inside(w).stripReleased(player::MouseButton::Left, 10, 20);
  inside(w).onTick();
  EXPECT_TRUE(StoresTheFaceInBlocks(w, block));
}

TEST_F(FractionalScaleTest, TamanoThreeKeepsTheCorner) {
  MainWindow& w = Start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  inside(w).tickTimer().stop();
  const QPoint corner = DeviceGeometry(w).bottomRight();
  inside(w).sizeActions()[2]->trigger();  // 3x
  EXPECT_EQ(DeviceGeometry(w).bottomRight(), corner);
  inside(w).onTick();
  EXPECT_TRUE(StoresTheFaceInBlocks(w, 3));
  // The level strip covers the meter's device pixels, whatever Qt's rounding of its place.
  const QRect strip = inside(w).meterPanel()->geometry();
  const QPoint lead = Lead(w, {32, 58}, 3);
  EXPECT_LE(player::toDevice(strip.left(), Ratio()), lead.x() + 3 * 3);
  EXPECT_GE(player::toDevice(strip.right() + 1, Ratio()), lead.x() + 22 * 3);
}

}  // namespace
}  // namespace tavro::testing
