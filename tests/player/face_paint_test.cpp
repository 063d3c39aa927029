// The face compositor on the real window: FaceBuffer read back pixel by pixel against the
// sheet it was drawn from.
#include <algorithm>

#include "browser/plist.h"
#include "player/element.h"
#include "player/face_logic.h"
#include "tests/player/face_test.h"
#include "util/pixelfont.h"

namespace tavro::testing {
namespace {

using namespace tavro::player;

using FacePaintTest = FaceTest;

TEST_F(FacePaintTest, NothingIsDrawnWhileHidden) {
  TD& w = StartStill();
  w.hide();
  w.S.FaceBuffer.fill(qRgb(1, 2, 3));
  w.BGI.Picture = CoordinateSheet();
  w.FormPaint();
  EXPECT_EQ(w.S.FaceBuffer.pixel(70, 30), qRgb(1, 2, 3));
}

TEST_F(FacePaintTest, BackgroundIsTheSheetsTopLeft) {
  TD& w = StartStill();
  const QImage sheet = CoordinateSheet();
  w.BGI.Picture = sheet;
  w.Loop1->setChecked(false);
  w.S.LengthValue = 10;  // no position fill
  w.S.PositionValue = 0;
  EXPECT_TRUE(ShowsBackground(Paint(w), 0, 0, 136, 58, sheet));
}

TEST_F(FacePaintTest, VolumeFillsTheBottomRowsOfTheSlot) {
  TD& w = StartStill();
  const QImage sheet = CoordinateSheet();
  w.BGI.Picture = sheet;
  const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {50, 25}, {98, 49}, {100, 50}};
  for (const auto& [volume, rows] : cases) {
    SCOPED_TRACE(::testing::Message() << "volume " << volume);
    w.S.Volume = static_cast<std::uint16_t>(volume);
    const QImage& face = Paint(w);
    EXPECT_TRUE(HoldsRegion(face, 25, 54 - rows, sheet, 136, 50 - rows, 4, rows));
    EXPECT_TRUE(ShowsBackground(face, 25, 4, 4, 50 - rows, sheet));
  }
  // Face pixel (25, 53) is the strip's bottom row, (28, 5) its second row at volume 98.
  w.S.Volume = 98;
  EXPECT_EQ(Paint(w).pixel(25, 53), sheet.pixel(136, 49));
  EXPECT_EQ(Paint(w).pixel(28, 5), sheet.pixel(139, 1));
  EXPECT_EQ(Paint(w).pixel(28, 4), sheet.pixel(28, 4));
}

TEST_F(FacePaintTest, PositionFillsTheLeftColumnsOfTheBar) {
  TD& w = StartStill();
  const QImage sheet = CoordinateSheet();
  w.BGI.Picture = sheet;
  struct Case {
    int position, length, columns;
  };
  const Case cases[] = {
      {0, 0, 99},     // nothing loaded: full
      {0, 10, 0},     //
      {5, 10, 49},    //
      {10, 10, 99},   // at the end
      {15, 10, 102},  // past the end it runs on to the buffer's edge (148 columns asked)
      {-5, 10, 0},    // a negative width draws nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.position << " of " << c.length);
    w.S.PositionValue = c.position;
    w.S.LengthValue = c.length;
    const QImage& face = Paint(w);
    EXPECT_TRUE(HoldsRegion(face, 34, 40, sheet, 0, 58, c.columns, 14));
    EXPECT_TRUE(ShowsBackground(face, 34 + c.columns, 40, 102 - c.columns, 14, sheet));
    EXPECT_TRUE(ShowsBackground(face, 34, 54, 102, 4, sheet));  // the strip is 14 rows high
  }
}

TEST_F(FacePaintTest, LoopAndPlaylistLightsShowWhereverTheMouseIs) {
  TD& w = StartStill();
  const QImage sheet = CoordinateSheet();
  w.BGI.Picture = sheet;
  TDList list;
  EXPECT_TRUE(ShowsBackground(Paint(w), 95, 27, 12, 12, sheet));
  EXPECT_TRUE(ShowsBackground(Paint(w), 121, 27, 12, 12, sheet));

  w.Loop1->setChecked(true);
  list.show();
  w.S.MouseFaceX = 40;
  w.S.MouseFaceY = 10;
  const QImage& face = Paint(w);
  EXPECT_TRUE(HoldsRegion(face, 95, 27, sheet, 111, 58, 12, 12));
  EXPECT_TRUE(HoldsRegion(face, 121, 27, sheet, 135, 58, 12, 12));
  // The playlist element's 13th column is background.
  EXPECT_TRUE(ShowsBackground(face, 133, 27, 1, 12, sheet));

  list.hide();
  EXPECT_TRUE(ShowsBackground(Paint(w), 121, 27, 12, 12, sheet));
}

TEST_F(FacePaintTest, PressedElementShowsItsImageWhileTheMouseIsOverIt) {
  TD& w = StartStill();
  const QImage sheet = CoordinateSheet();
  w.BGI.Picture = sheet;
  struct Case {
    Element element;
    int mx, my;          // a point of the element
    int sx, sy, sw, sh;  // its image on the sheet
    int fx, fy;          // and on the face
  };
  const Case cases[] = {
      {elPlayList, 133, 38, 135, 58, 12, 12, 121, 27}, {elPlay, 45, 14, 0, 73, 23, 23, 34, 3},
      {elPause, 59, 25, 23, 73, 23, 23, 59, 3},        {elStop, 106, 3, 46, 73, 23, 23, 84, 3},
      {elPrev, 109, 4, 69, 73, 24, 23, 109, 3},        {elNext, 109, 3, 93, 73, 24, 23, 109, 3},
      {elLoad, 110, 30, 123, 58, 12, 12, 108, 27},     {elLoop, 100, 30, 111, 58, 12, 12, 95, 27},
      {elExpand, 82, 38, 99, 58, 12, 12, 82, 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "element " << int(c.element));
    w.S.PressedElement = c.element;
    w.S.MouseFaceX = static_cast<std::uint16_t>(c.mx);
    w.S.MouseFaceY = static_cast<std::uint16_t>(c.my);
    EXPECT_TRUE(HoldsRegion(Paint(w), c.fx, c.fy, sheet, c.sx, c.sy, c.sw, c.sh));
    // Off the element the image goes at the next paint, and comes back over it.
    w.S.MouseFaceX = 20;
    EXPECT_TRUE(ShowsBackground(Paint(w), c.fx, c.fy, c.sw, c.sh, sheet));
    w.S.MouseFaceX = static_cast<std::uint16_t>(c.mx);
    EXPECT_TRUE(HoldsRegion(Paint(w), c.fx, c.fy, sheet, c.sx, c.sy, c.sw, c.sh));
  }
}

TEST_F(FacePaintTest, PressingOneHalfAndMovingIntoTheOtherShowsNoOverlay) {
  TD& w = StartStill();
  const QImage sheet = CoordinateSheet();
  w.BGI.Picture = sheet;
  w.S.PressedElement = elPrev;
  w.S.MouseFaceX = 125;
  w.S.MouseFaceY = 5;  // the next half
  EXPECT_TRUE(ShowsBackground(Paint(w), 109, 3, 24, 23, sheet));
  // The volume slot and the position bar have no pressed image.
  w.S.PressedElement = elSeek;
  w.S.MouseFaceX = 120;
  w.S.MouseFaceY = 50;
  w.S.LengthValue = 10;
  EXPECT_TRUE(ShowsBackground(Paint(w), 34, 40, 100, 15, sheet));
}

// The face a compact window shows: background, volume fill, and the lit expand image
// when expanded; nothing else, whatever the state says.
TEST_F(FacePaintTest, CompactWindowDrawsOnlyBackgroundVolumeAndExpand) {
  TD& w = StartStill(32, 58);
  const QImage sheet = CoordinateSheet();
  w.BGI.Picture = sheet;
  w.S.Volume = 100;
  w.S.LengthValue = 0;
  w.Loop1->setChecked(true);
  w.S.PressedElement = elPlay;
  w.S.MouseFaceX = 40;
  w.S.MouseFaceY = 10;
  w.S.DisplayText = QStringLiteral("HHHHHHHHH");
  QImage want = sheet.copy(0, 0, 136, 58);
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 4; ++x) want.setPixel(25 + x, 4 + y, sheet.pixel(136 + x, y));
  }
  EXPECT_EQ(Paint(w), want);

  w.resize(32, 115);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) want.setPixel(82 + x, 27 + y, sheet.pixel(99 + x, 58 + y));
  }
  EXPECT_EQ(Paint(w), want);
}

TEST_F(FacePaintTest, ExpandedWindowShowsTheExpandLight) {
  TD& w = StartStill(136, 115);
  const QImage sheet = CoordinateSheet();
  w.BGI.Picture = sheet;
  EXPECT_TRUE(HoldsRegion(Paint(w), 82, 27, sheet, 99, 58, 12, 12));
  w.resize(136, 58);
  EXPECT_TRUE(ShowsBackground(Paint(w), 82, 27, 12, 12, sheet));
}

// The columns of the display window in which `face` differs from the sheet, with the
// colours found there.
struct TextPixels {
  std::vector<int> columns;
  std::vector<QRgb> colours;
  int topRow = 1000;
};
TextPixels ChangedInDisplay(const QImage& face, const QImage& sheet) {
  TextPixels t;
  for (int x = 30; x < 85; ++x) {
    for (int y = 24; y < 42; ++y) {
      if ((face.pixel(x, y) & 0xFFFFFFu) != (sheet.pixel(x, y) & 0xFFFFFFu)) {
        if (t.columns.empty() || t.columns.back() != x) t.columns.push_back(x);
        t.colours.push_back(face.pixel(x, y) & 0xFFFFFFu);
        t.topRow = std::min(t.topRow, y);
      }
    }
  }
  return t;
}

TEST_F(FacePaintTest, DisplayTextCharactersSitOnTheirOwnCentres) {
  if (util::PixelFont::smallFontsInstalled()) GTEST_SKIP() << "drawn with Small Fonts here";
  TD& w = StartStill();
  const QImage sheet = CoordinateSheet();
  w.BGI.Picture = sheet;
  w.S.LengthValue = 10;
  const util::PixelFont& font = util::PixelFont::display();
  const QRgb ink = w.palette().color(QPalette::WindowText).rgb();
  // The lone character's centre is 58 - 3 + 5 = 60: its ink lies within its glyph's box.
  w.S.DisplayText = QStringLiteral("I");
  const TextPixels one = ChangedInDisplay(Paint(w), sheet);
  ASSERT_FALSE(one.columns.empty());
  const int width = font.width(U'I');
  EXPECT_GE(one.columns.front(), 60 - width / 2);
  EXPECT_LE(one.columns.back(), 60 - width / 2 + width - 1);
  EXPECT_GE(one.topRow, 27);
  for (const QRgb c : one.colours) EXPECT_EQ(c, ink & 0xFFFFFFu);

  // Longer texts: each glyph at its own place, over the sheet's display window.
  for (const QString& text : {QStringLiteral("HHHHHHHHH"), QStringLiteral("Cargando"),
                              QStringLiteral("¿Qué?"), QStringLiteral("Tavro 2.1")}) {
    SCOPED_TRACE(text.toStdString());
    w.S.DisplayText = text;
    QImage want = sheet.copy(0, 0, 136, 58);
    const int n = static_cast<int>(text.size());
    for (int i = 1; i <= n; ++i) {
      const char32_t ch = text.at(i - 1).unicode();
      font.draw(want, DisplayCharX(n, i, font.width(ch)), 27, ch, ink);
    }
    EXPECT_TRUE(HoldsRegion(Paint(w), 30, 24, want, 30, 24, 55, 18));
    EXPECT_FALSE(ChangedInDisplay(w.S.FaceBuffer, sheet).columns.empty());
  }
}

TEST_F(FacePaintTest, DisplayShowsAtMostNineCharacters) {
  if (util::PixelFont::smallFontsInstalled()) GTEST_SKIP() << "drawn with Small Fonts here";
  TD& w = StartStill();
  const QImage sheet = CoordinateSheet();
  w.BGI.Picture = sheet;
  w.S.LengthValue = 10;
  w.S.DisplayText = QStringLiteral("ABCDEFGHI");
  const QImage nine = Paint(w);
  w.S.DisplayText = QStringLiteral("ABCDEFGHIJKL");
  EXPECT_EQ(Paint(w), nine);
  // A letter written with a combining accent is one character, drawn as the accented one.
  w.S.DisplayText = QStringLiteral("Operá");
  const QImage combined = Paint(w);
  w.S.DisplayText = QStringLiteral("Operá");
  EXPECT_EQ(Paint(w), combined);
}

TEST_F(FacePaintTest, EmptyDisplayTextDrawsNoText) {
  TD& w = StartStill();
  const QImage sheet = CoordinateSheet();
  w.BGI.Picture = sheet;
  w.S.LengthValue = 10;
  w.S.DisplayText.clear();
  EXPECT_TRUE(ChangedInDisplay(Paint(w), sheet).columns.empty());
}

TEST_F(FacePaintTest, SmallerSheetLeavesTheRestAsLastPainted) {
  TD& w = StartStill();
  w.S.LengthValue = 10;
  const QImage sheet = CoordinateSheet();
  w.BGI.Picture = sheet;
  Paint(w);
  QImage small(20, 10, QImage::Format_RGB32);
  small.fill(qRgb(200, 0, 0));
  w.BGI.Picture = small;
  w.S.Volume = 100;
  w.Loop1->setChecked(true);
  const QImage& face = Paint(w);
  EXPECT_EQ(face.pixel(5, 5), qRgb(200, 0, 0));
  EXPECT_EQ(face.pixel(19, 9), qRgb(200, 0, 0));
  EXPECT_TRUE(ShowsBackground(face, 20, 0, 116, 58, sheet));
  EXPECT_TRUE(ShowsBackground(face, 0, 10, 20, 48, sheet));
}

TEST_F(FacePaintTest, WindowShowsTheFinishedFace) {
  TD& w = StartStill();
  const QImage sheet = CoordinateSheet();
  w.BGI.Picture = sheet;
  w.S.Volume = 60;
  w.FormPaint();
  const QImage onScreen = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The level strip is a child of its own; everything right of it is the buffer.
  EXPECT_TRUE(HoldsRegion(onScreen, 22, 0, w.S.FaceBuffer, 22, 0, 114, 58));
}

}  // namespace
}  // namespace tavro::testing
