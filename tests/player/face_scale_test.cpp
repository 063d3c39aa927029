// "Tamaño" on a desktop that does not scale: the face drawn at 2 and 3 logical pixels a
// face pixel, its geometry, mouse, docking and dragging in face pixels times the scale;
// and the scale's arithmetic.
#include "player/logic/face_scale.h"

#include <QCursor>
#include <QTest>

#include "tests/player/face_scale_checks.h"
#include "tests/player/playback_fixture.h"

namespace tavro::testing {
namespace {

TEST(FaceScaleLogicTest, ScalesAndZooms) {
  const struct {
    int line;
    qreal ratio;
    int defaultScale;
  } defaults[] = {{__LINE__, 1, 1}, {__LINE__, 1.25, 1}, {__LINE__, 1.5, 2}, {__LINE__, 2, 2},
                  {__LINE__, 3, 3}, {__LINE__, 4, 3},    {__LINE__, 0.5, 1}};
  for (const auto& c : defaults) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(player::defaultFaceScale(c.ratio), c.defaultScale);
  }
  const struct {
    int line;
    int scale;
    qreal ratio;
    int zoom;
  } zooms[] = {
      {__LINE__, 1, 1, 1}, {__LINE__, 2, 1, 2}, {__LINE__, 3, 1, 3},
      {__LINE__, 2, 2, 1}, {__LINE__, 3, 3, 1}, {__LINE__, 1, 2, 1},  // never below the desktop's own ratio
      {__LINE__, 3, 2, 2},                                            // 1.5 to the nearest whole zoom
      {__LINE__, 9, 1, 3}, {__LINE__, 0, 1, 1},                       // out of range: kept inside 1..3
  };
  for (const auto& c : zooms) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(player::faceZoom(c.scale, c.ratio), c.zoom);
  }
  // A fractional ratio: the chosen scale in device pixels, never below the ratio's whole
  // part; the zoom the logical pixels a face pixel's square reaches into.
  const struct {
    int line;
    int scale;
    qreal ratio;
    int block;
    int zoom;
  } blocks[] = {
      {__LINE__, 1, 1.25, 1, 1}, {__LINE__, 2, 1.5, 2, 2},  {__LINE__, 1, 1.5, 1, 1},
      {__LINE__, 3, 1.5, 3, 2},  {__LINE__, 2, 1.75, 2, 2}, {__LINE__, 1, 2.5, 2, 1},
      {__LINE__, 2, 2, 2, 1},    {__LINE__, 3, 2, 4, 2},  // a whole ratio: the zoom's squares
  };
  for (const auto& c : blocks) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(player::faceBlock(c.scale, c.ratio), c.block);
    EXPECT_EQ(player::faceZoom(c.scale, c.ratio), c.zoom);
  }
  EXPECT_EQ(player::toFacePixel(5, 2), 2);
  EXPECT_EQ(player::toFacePixel(0, 3), 0);
  EXPECT_EQ(player::toFacePixel(-1, 2), -1);  // left of the window stays outside the face
}

// Qt rounds a window's logical position and size to device pixels; at 1.5 no logical
// size gives 58 or 64, so the window takes a sliver before the face, and its far edge
// still falls on the end asked for, and on the screen's edge where a drag stops it.
TEST(FaceScaleLogicTest, SpansEndExactlyWhereAsked) {
  EXPECT_EQ(player::toDevice(39, 1.5), 59);  // 58.5
  EXPECT_EQ(player::toDevice(43, 1.5), 65);  // 64.5
  const struct {
    int line;
    int length;
    int end;
    qreal ratio;
    int edge;
  } spans[] = {
      {__LINE__, 64, 1024, 1.5, 1024},  {__LINE__, 116, 726, 1.5, 768},    {__LINE__, 272, 1024, 1.5, 1024},
      {__LINE__, 32, 1024, 1.25, 1024}, {__LINE__, 58, 733, 1.25, 768},    {__LINE__, 136, 1024, 1.25, 1024},
      {__LINE__, 64, 1024, 1.75, 1024}, {__LINE__, 272, 1024, 1.75, 1024}, {__LINE__, 116, 719, 1.75, 768},
      {__LINE__, 408, 1050, 1.5, 1050}, {__LINE__, 345, 735, 1.75, 735},   {__LINE__, 115, 700, 1.75, 735},
      {__LINE__, 64, 1024, 2, 1024},
  };
  for (const auto& c : spans) {
    SCOPED_TRACE(c.line);
    const player::WindowSpan s = player::spanEndingAt(c.length, c.end, c.ratio, c.edge);
    EXPECT_EQ(player::toDevice(s.size, c.ratio), c.length + s.lead);
    EXPECT_EQ(player::toDevice(s.position, c.ratio) + player::toDevice(s.size, c.ratio), c.end);
    EXPECT_LE(s.lead, 2);
    bool reachesEdge = false;
    for (int p = 0; p < c.edge; ++p)
      reachesEdge = reachesEdge || player::toDevice(p, c.ratio) + player::toDevice(s.size, c.ratio) == c.edge;
    EXPECT_TRUE(reachesEdge);
  }
  // A whole ratio needs no sliver.
  EXPECT_EQ(player::spanEndingAt(64, 1024, 2, 1024).lead, 0);
  EXPECT_EQ(player::spanEndingAt(64, 1024, 2, 1024).position, 480);

  // The window manager's steps of 2 device pixels at 1.5 and 1.75 (1 at 1.25) reach an
  // odd window from a base of 3 or 5, an even one from 0.
  const struct {
    int line;
    int size;
    qreal ratio;
    int base;
  } bases[] = {{__LINE__, 43, 1.5, 2},
               {__LINE__, 44, 1.5, 0},
               {__LINE__, 37, 1.75, 3},
               {__LINE__, 154, 1.75, 0},
               {__LINE__, 27, 1.25, 0}};
  for (const auto& c : bases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(player::baseSizeFor(c.size, c.ratio), c.base);
  }
}

class FaceScaleTest : public PlaybackTest {
 protected:
  QAction* SizeItem(int scale) const { return inside(*d).sizeActions()[static_cast<std::size_t>(scale - 1)]; }
  static QRect Screen() { return QGuiApplication::primaryScreen()->geometry(); }
};

// "Tamaño" closes "Configuración" but for "Sonido" after it.
TEST_F(FaceScaleTest, TamanoEndsConfiguracionBeforeSonido) {
  MainWindow& w = Start();
  QMenu* size = inside(w).sizeMenu();
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->title(), QStringLiteral("Tamaño"));
  QMenu* settings = nullptr;
  for (QAction* a : inside(w).popupMenu()->actions()) {
    if (a->menu() != nullptr && a->text() == QStringLiteral("Configuración")) settings = a->menu();
  }
  ASSERT_NE(settings, nullptr);
  const QList<QAction*> items = settings->actions();
  ASSERT_GE(items.size(), 2);
  EXPECT_EQ(items[items.size() - 2]->menu(), size);
  EXPECT_EQ(items.last()->text(), QStringLiteral("Sonido"));
  QStringList captions;
  for (QAction* a : size->actions()) captions << a->text();
  EXPECT_EQ(captions.join(u' '), QStringLiteral("1x 2x 3x"));
  // No choice yet: the screen's own ratio, 1 here.
  EXPECT_TRUE(SizeItem(1)->isChecked());
  EXPECT_FALSE(SizeItem(2)->isChecked());
  EXPECT_EQ(inside(w).zoom(), 1);
  EXPECT_EQ(w.size(), QSize(32, 58));
}

TEST_F(FaceScaleTest, TwiceAndThriceTheFaceInExactSquares) {
  MainWindow& w = Start();
  d->loadTrack(Module(QStringLiteral("song.xm"), "A long title", 4, 64));
  inside(w).tickTimer().stop();
  const QRect docked = w.geometry();
  for (const int scale : {2, 3, 1}) {
    SCOPED_TRACE(scale);
    SizeItem(scale)->trigger();
    EXPECT_TRUE(ReadIni().contains(QByteArray("Escala=") + QByteArray::number(scale)))
        << ReadIni().toStdString();
    EXPECT_TRUE(SizeItem(scale)->isChecked());
    EXPECT_EQ(inside(w).zoom(), scale);
    EXPECT_EQ(w.size(), QSize(32, 58) * scale);
    EXPECT_EQ(w.geometry().bottomRight(), docked.bottomRight());  // still in the corner
    EXPECT_EQ(inside(w).meterPanel()->geometry(), QRect(3 * scale, 3 * scale, 19 * scale, 52 * scale));
    EXPECT_EQ(inside(w).view().faceBuffer().size(), QSize(136, 58));  // the face itself is unchanged
    inside(w).onTick();
    EXPECT_TRUE(ShowsTheFaceInBlocks(w, scale));

    w.toggleWidth();
    EXPECT_EQ(w.size(), QSize(136, 58) * scale);
    EXPECT_LE(w.geometry().right(), Screen().right());
    inside(w).onTick();
    EXPECT_TRUE(ShowsTheFaceInBlocks(w, scale));
    w.toggleHeight();
    EXPECT_EQ(w.height(), 115 * scale);
    EXPECT_LE(w.geometry().bottom(), Screen().bottom());
    w.toggleHeight();
    EXPECT_EQ(w.height(), 58 * scale);

    // The mouse in face pixels: Stop, then Play, pressed in the scaled buttons.
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(95, 14) * scale + QPoint(scale - 1, scale - 1));
    EXPECT_TRUE(inside(w).playback().stopped());
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(45, 14) * scale);
    EXPECT_FALSE(inside(w).playback().stopped());
    // The volume slot's row 28 is 50 at any scale.
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(26, 28) * scale);
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(26, 28) * scale);
    EXPECT_EQ(inside(w).playback().volume(), 50);

    // Dragged by the strip, the window follows the pointer by its press, on the screen.
    inside(w).stripPressed(player::MouseButton::Left, 10, 20);
    QCursor::setPos(400, 300);
    inside(w).onTick();
    EXPECT_EQ(w.pos(), QPoint(400 - 10 - 3 * scale, 300 - 20 - 3 * scale));
    QCursor::setPos(Screen().bottomRight());
    inside(w).onTick();
    EXPECT_EQ(w.geometry().bottomRight(), Screen().bottomRight());
    inside(w).stripReleased(player::MouseButton::Left, 10, 20);
    w.toggleWidth();
    w.move(docked.right() + 1 - w.width(), docked.bottom() + 1 - w.height());
  }
}

TEST_F(FaceScaleTest, TheChoiceIsRememberedAndDocksScaled) {
  WriteIni("[GUI]\nEscala=2\n");
  MainWindow& w = Start();
  EXPECT_EQ(inside(w).zoom(), 2);
  EXPECT_TRUE(inside(w).sizeActions()[1]->isChecked());
  EXPECT_EQ(w.geometry(), QRect(Screen().width() - 64, Screen().height() - 116 - 28, 64, 116));
}

}  // namespace
}  // namespace tavro::testing
