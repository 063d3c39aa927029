// The face compositor on the real window: faceBuffer read back pixel by pixel against the
// sheet it was drawn from.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "browser/playlist_browser.h"
#include "player/logic/face_elements.h"
#include "player/logic/face_logic.h"
#include "player/logic/marquee.h"
#include "tests/player/face_test.h"
#include "util/pixelfont.h"

namespace tavro::testing {
namespace {

using browser::PlaylistBrowser;

using namespace tavro::player;

using FacePaintTest = FaceTest;

TEST_F(FacePaintTest, NothingIsDrawnWhileHidden) {
  MainWindow& w = StartStill();
  w.hide();
  inside(w).view().faceBuffer().fill(qRgb(1, 2, 3));
  inside(w).skin().active() = CoordinateSheet();
  inside(w).composeFace();
  EXPECT_EQ(inside(w).view().faceBuffer().pixel(70, 30), qRgb(1, 2, 3));
}

TEST_F(FacePaintTest, BackgroundIsTheSheetsTopLeft) {
  MainWindow& w = StartStill();
  const QImage sheet = CoordinateSheet();
  inside(w).skin().active() = sheet;
  inside(w).loopAction()->setChecked(false);
  inside(w).playback().length() = 10;  // no position fill
  inside(w).playback().position() = 0;
  EXPECT_TRUE(ShowsBackground(Paint(w), 0, 0, 136, 58, sheet));
}

TEST_F(FacePaintTest, VolumeFillsTheBottomRowsOfTheSlot) {
  MainWindow& w = StartStill();
  const QImage sheet = CoordinateSheet();
  inside(w).skin().active() = sheet;
  const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {50, 25}, {98, 49}, {100, 50}};
  for (const auto& [volume, rows] : cases) {
    SCOPED_TRACE(::testing::Message() << "volume " << volume);
    inside(w).playback().volume() = static_cast<std::uint16_t>(volume);
    const QImage& face = Paint(w);
    EXPECT_TRUE(HoldsRegion(face, 25, 54 - rows, sheet, 136, 50 - rows, 4, rows));
    EXPECT_TRUE(ShowsBackground(face, 25, 4, 4, 50 - rows, sheet));
  }
  // Face pixel (25, 53) is the strip's bottom row, (28, 5) its second row at volume 98.
  inside(w).playback().volume() = 98;
  EXPECT_EQ(Paint(w).pixel(25, 53), sheet.pixel(136, 49));
  EXPECT_EQ(Paint(w).pixel(28, 5), sheet.pixel(139, 1));
  EXPECT_EQ(Paint(w).pixel(28, 4), sheet.pixel(28, 4));
}

TEST_F(FacePaintTest, PositionFillsTheLeftColumnsOfTheBar) {
  MainWindow& w = StartStill();
  const QImage sheet = CoordinateSheet();
  inside(w).skin().active() = sheet;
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
    inside(w).playback().position() = c.position;
    inside(w).playback().length() = c.length;
    const QImage& face = Paint(w);
    EXPECT_TRUE(HoldsRegion(face, 34, 40, sheet, 0, 58, c.columns, 14));
    EXPECT_TRUE(ShowsBackground(face, 34 + c.columns, 40, 102 - c.columns, 14, sheet));
    EXPECT_TRUE(ShowsBackground(face, 34, 54, 102, 4, sheet));  // the strip is 14 rows high
  }
}

TEST_F(FacePaintTest, LoopAndPlaylistLightsShowWhereverTheMouseIs) {
  MainWindow& w = StartStill();
  const QImage sheet = CoordinateSheet();
  inside(w).skin().active() = sheet;
  PlaylistBrowser list;
  w.setPlaylistBrowser(&list);
  EXPECT_TRUE(ShowsBackground(Paint(w), 95, 27, 12, 12, sheet));
  EXPECT_TRUE(ShowsBackground(Paint(w), 121, 27, 12, 12, sheet));

  inside(w).loopAction()->setChecked(true);
  list.show();
  inside(w).mouse().x() = 40;
  inside(w).mouse().y() = 10;
  const QImage& face = Paint(w);
  EXPECT_TRUE(HoldsRegion(face, 95, 27, sheet, 111, 58, 12, 12));
  EXPECT_TRUE(HoldsRegion(face, 121, 27, sheet, 135, 58, 12, 12));
  // The playlist element's 13th column is background.
  EXPECT_TRUE(ShowsBackground(face, 133, 27, 1, 12, sheet));

  list.hide();
  EXPECT_TRUE(ShowsBackground(Paint(w), 121, 27, 12, 12, sheet));
}

TEST_F(FacePaintTest, PressedElementShowsItsImageWhileTheMouseIsOverIt) {
  MainWindow& w = StartStill();
  const QImage sheet = CoordinateSheet();
  inside(w).skin().active() = sheet;
  struct Case {
    Element element;
    int mx, my;          // a point of the element
    int sx, sy, sw, sh;  // its image on the sheet
    int fx, fy;          // and on the face
  };
  const Case cases[] = {
      {Element::PlayList, 133, 38, 135, 58, 12, 12, 121, 27},
      {Element::Play, 45, 14, 0, 73, 23, 23, 34, 3},
      {Element::Pause, 59, 25, 23, 73, 23, 23, 59, 3},
      {Element::Stop, 106, 3, 46, 73, 23, 23, 84, 3},
      {Element::Previous, 109, 4, 69, 73, 24, 23, 109, 3},
      {Element::Next, 109, 3, 93, 73, 24, 23, 109, 3},
      {Element::Load, 110, 30, 123, 58, 12, 12, 108, 27},
      {Element::Loop, 100, 30, 111, 58, 12, 12, 95, 27},
      {Element::Expand, 82, 38, 99, 58, 12, 12, 82, 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "element " << int(c.element));
    inside(w).mouse().pressed() = c.element;
    inside(w).mouse().x() = static_cast<std::uint16_t>(c.mx);
    inside(w).mouse().y() = static_cast<std::uint16_t>(c.my);
    EXPECT_TRUE(HoldsRegion(Paint(w), c.fx, c.fy, sheet, c.sx, c.sy, c.sw, c.sh));
    // Off the element the image goes at the next paint, and comes back over it.
    inside(w).mouse().x() = 20;
    EXPECT_TRUE(ShowsBackground(Paint(w), c.fx, c.fy, c.sw, c.sh, sheet));
    inside(w).mouse().x() = static_cast<std::uint16_t>(c.mx);
    EXPECT_TRUE(HoldsRegion(Paint(w), c.fx, c.fy, sheet, c.sx, c.sy, c.sw, c.sh));
  }
}

TEST_F(FacePaintTest, PressingOneHalfAndMovingIntoTheOtherShowsNoOverlay) {
  MainWindow& w = StartStill();
  const QImage sheet = CoordinateSheet();
  inside(w).skin().active() = sheet;
  inside(w).mouse().pressed() = Element::Previous;
  inside(w).mouse().x() = 125;
  inside(w).mouse().y() = 5;  // the next half
  EXPECT_TRUE(ShowsBackground(Paint(w), 109, 3, 24, 23, sheet));
  // The volume slot and the position bar have no pressed image.
  inside(w).mouse().pressed() = Element::Seek;
  inside(w).mouse().x() = 120;
  inside(w).mouse().y() = 50;
  inside(w).playback().length() = 10;
  EXPECT_TRUE(ShowsBackground(Paint(w), 34, 40, 100, 15, sheet));
}

// The face a compact window shows: background, volume fill, and the lit expand image
// when expanded; nothing else, whatever the state says.
TEST_F(FacePaintTest, CompactWindowDrawsOnlyBackgroundVolumeAndExpand) {
  MainWindow& w = StartStill(32, 58);
  const QImage sheet = CoordinateSheet();
  inside(w).skin().active() = sheet;
  inside(w).playback().volume() = 100;
  inside(w).playback().length() = 0;
  inside(w).loopAction()->setChecked(true);
  inside(w).mouse().pressed() = Element::Play;
  inside(w).mouse().x() = 40;
  inside(w).mouse().y() = 10;
  inside(w).display().text() = QStringLiteral("HHHHHHHHH");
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
  MainWindow& w = StartStill(136, 115);
  const QImage sheet = CoordinateSheet();
  inside(w).skin().active() = sheet;
  EXPECT_TRUE(HoldsRegion(Paint(w), 82, 27, sheet, 99, 58, 12, 12));
  w.resize(136, 58);
  EXPECT_TRUE(ShowsBackground(Paint(w), 82, 27, 12, 12, sheet));
}

// The columns of the display window in which `face` differs from the sheet, with the
// colours found there.
struct TextPixels {
  // In ascending order without repeats, because the scan goes column by column; front() and back()
  // are therefore the text's horizontal extent.
  std::vector<int> columns;
  // One entry for each changed pixel, not for each column, with the alpha byte removed.
  std::vector<QRgb> colours;
  // Starts below every face row so that std::min takes the first hit; it is still 1000 when
  // nothing differs.
  int topRow = 1000;
};
// Compares at equal coordinates, which works because the face's background is the sheet's top left
// corner. Ink that happens to match the sheet goes unseen. The window takes in rows 40 and 41 of
// the position bar and the first columns of the expand light, so callers must keep both of those
// undrawn.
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
  MainWindow& w = StartStill();
  const QImage sheet = CoordinateSheet();
  inside(w).skin().active() = sheet;
  inside(w).playback().length() = 10;
  const util::PixelFont& font = util::PixelFont::display();
  const QRgb ink = w.palette().color(QPalette::WindowText).rgb();
  // The lone character's centre is 58 - 3 + 5 = 60: its ink lies within its glyph's box.
  inside(w).display().text() = QStringLiteral("I");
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
    inside(w).display().text() = text;
    QImage want = sheet.copy(0, 0, 136, 58);
    const int n = static_cast<int>(text.size());
    for (int i = 1; i <= n; ++i) {
      const char32_t ch = text.at(i - 1).unicode();
      font.draw(want, displayCharX(n, i, font.width(ch)), 27, ch, ink);
    }
    EXPECT_TRUE(HoldsRegion(Paint(w), 30, 24, want, 30, 24, 55, 18));
    EXPECT_FALSE(ChangedInDisplay(inside(w).view().faceBuffer(), sheet).columns.empty());
  }
}

TEST_F(FacePaintTest, DisplayShowsAtMostNineCharacters) {
  if (util::PixelFont::smallFontsInstalled()) GTEST_SKIP() << "drawn with Small Fonts here";
  MainWindow& w = StartStill();
  const QImage sheet = CoordinateSheet();
  inside(w).skin().active() = sheet;
  inside(w).playback().length() = 10;
  inside(w).display().text() = QStringLiteral("ABCDEFGHI");
  const QImage nine = Paint(w);
  inside(w).display().text() = QStringLiteral("ABCDEFGHIJKL");
  EXPECT_EQ(Paint(w), nine);
  // A letter written with a combining accent is one character, drawn as the accented one.
  inside(w).display().text() = QStringLiteral("Operá");
  const QImage combined = Paint(w);
  inside(w).display().text() = QStringLiteral("Operá");
  EXPECT_EQ(Paint(w), combined);
}

TEST_F(FacePaintTest, EmptyDisplayTextDrawsNoText) {
  MainWindow& w = StartStill();
  const QImage sheet = CoordinateSheet();
  inside(w).skin().active() = sheet;
  inside(w).playback().length() = 10;
  inside(w).display().text().clear();
  EXPECT_TRUE(ChangedInDisplay(Paint(w), sheet).columns.empty());
}

TEST_F(FacePaintTest, SmallerSheetLeavesTheRestAsLastPainted) {
  MainWindow& w = StartStill();
  inside(w).playback().length() = 10;
  const QImage sheet = CoordinateSheet();
  inside(w).skin().active() = sheet;
  Paint(w);
  QImage small(20, 10, QImage::Format_RGB32);
  small.fill(qRgb(200, 0, 0));
  inside(w).skin().active() = small;
  inside(w).playback().volume() = 100;
  inside(w).loopAction()->setChecked(true);
  const QImage& face = Paint(w);
  EXPECT_EQ(face.pixel(5, 5), qRgb(200, 0, 0));
  EXPECT_EQ(face.pixel(19, 9), qRgb(200, 0, 0));
  EXPECT_TRUE(ShowsBackground(face, 20, 0, 116, 58, sheet));
  EXPECT_TRUE(ShowsBackground(face, 0, 10, 20, 48, sheet));
}

// A change of the display's text alone composes only the places of the old text and the
// new one: the face must then hold what a whole composition of the same inputs draws,
// over a sheet of distinct pixels, with the lights, an overlay and the expand light on
// (the light drawn after the text), through the marquee's steps and the texts that
// stand in the title's place.
TEST(FacePartialCompositionTest, TextChangeGivesTheWholeCompositionsPixels) {
  const QImage sheet = CoordinateSheet();
  FaceInputs inputs;
  inputs.sheet = sheet.cacheKey();
  inputs.client = QSize(layout::kFaceWidth, layout::kFaceHeight + 20);
  inputs.volume = 70;
  inputs.position = 4;
  inputs.length = 10;
  inputs.playListShown = true;
  inputs.loop = true;
  inputs.hit = inputs.pressed = Element::Stop;
  inputs.textColor = qRgb(250, 240, 5);
  std::vector<QString> texts;
  for (const QString& title : {QStringLiteral("Tavro 2.1"), QStringLiteral("Canción añeja, ¿sí? €")}) {
    std::uint16_t offset = 0;
    std::uint16_t delay = 0;
    QString shown;
    for (std::int64_t t = 0; t < marqueePeriod(charCount(title)); ++t) {
      const QString before = shown;
      marqueeTick(title, offset, delay, shown);
      if (shown != before) texts.push_back(shown);
    }
  }
  for (const char* text : {"Cargando", "", "I", "", "000x012", "Operá", "WWWWWWWWW", "Operá"})
    texts.push_back(QString::fromUtf8(text));
  ASSERT_GT(texts.size(), 40u);

  const bool smallFonts = util::PixelFont::smallFontsInstalled();
  FaceView stepped;
  stepped.start();
  inputs.displayText = QStringLiteral("Tavro");
  stepped.composeFace(inputs, sheet);
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    const QImage before = stepped.face().copy();
    inputs.displayText = text;
    const QRegion sent = stepped.composeFace(inputs, sheet);
    FaceView whole;
    whole.start();
    whole.composeFace(inputs, sheet);
    ASSERT_EQ(whole.composedRect(), whole.face().rect());
    ASSERT_EQ(stepped.face(), whole.face());
    if (!smallFonts) {
      EXPECT_LT(stepped.composedRect().width() * 2, layout::kFaceWidth);
    }
    // What changed is what goes to the window.
    for (int y = 0; y < before.height(); ++y) {
      for (int x = 0; x < before.width(); ++x) {
        if (before.pixel(x, y) != stepped.face().pixel(x, y)) {
          ASSERT_TRUE(sent.contains(QPoint(x, y))) << x << ", " << y;
        }
      }
    }
  }
  // Any other change composes all of the face again.
  inputs.volume = 20;
  inputs.displayText = QStringLiteral("Tavro");
  stepped.composeFace(inputs, sheet);
  EXPECT_EQ(stepped.composedRect(), stepped.face().rect());
}

TEST_F(FacePaintTest, WindowShowsTheFinishedFace) {
  MainWindow& w = StartStill();
  const QImage sheet = CoordinateSheet();
  inside(w).skin().active() = sheet;
  inside(w).playback().volume() = 60;
  inside(w).composeFace();
  const QImage onScreen = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The level strip is a child of its own; everything right of it is the buffer.
  EXPECT_TRUE(HoldsRegion(onScreen, 22, 0, inside(w).view().faceBuffer(), 22, 0, 114, 58));
}

}  // namespace
}  // namespace tavro::testing
