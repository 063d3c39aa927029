// Tests of the display's pixel font: coverage of the characters the display shows, the
// glyph cell contract of Draw, the fit of text in the 46 x 12 display window, and the
// parser of the font's text form.
#include "util/pixelfont.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <string>

// The font is a compiled-in resource of tavro_resources; registering it must happen
// outside any namespace.
static void InitFontResource() { Q_INIT_RESOURCE(resources); }

namespace tavro::util {
namespace {

constexpr QRgb kPaper = 0xFF123456u;
constexpr QRgb kInk = 0xFF000000u;

// The display window of the face and the compositor's placement of character i (1-based)
// of an n-character text: centred on 58 - 3n + 5i, top at row 27.
constexpr int kWindowLeft = 34, kWindowTop = 27, kWindowWidth = 46, kWindowHeight = 12;
int CharLeft(int n, int i, int width) { return 58 - 3 * n + 5 * i - width / 2; }

const PixelFont& Font() {
  InitFontResource();
  return PixelFont::display();
}

// Every character the display must show: printable ASCII and the Spanish letters and
// signs, and the few extra Latin letters the font carries.
std::u32string DisplayCharacters() {
  std::u32string chars;
  for (char32_t c = 32; c <= 126; ++c) chars += c;
  chars += U"áéíóúñüÁÉÍÓÚÑÜ¿¡º";
  chars += U"ªçÇàèòìùÀÈÌÒÙ";
  return chars;
}

QString Name(char32_t ch) {
  return QStringLiteral("U+%1").arg(static_cast<uint>(ch), 4, 16, QLatin1Char('0'));
}

QImage Paper(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(kPaper);
  return image;
}

struct Ink {
  int count = 0, left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  bool foreign = false;  // a changed pixel of another colour than the ink
};

Ink InkOf(const QImage& image) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (p == kPaper) continue;
      if (p != kInk) ink.foreign = true;
      ++ink.count;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

TEST(PixelFont, DisplayFontLoadsWithTwelveRowCells) { EXPECT_EQ(Font().height(), kWindowHeight); }

TEST(PixelFont, EveryDisplayCharacterHasAGlyphOfWidthOneToFive) {
  for (char32_t ch : DisplayCharacters()) {
    SCOPED_TRACE(Name(ch).toStdString());
    EXPECT_TRUE(Font().has(ch));
    EXPECT_GE(Font().width(ch), 1);
    EXPECT_LE(Font().width(ch), 5);
  }
}

TEST(PixelFont, DrawWritesOnlyTheInkColourInsideTheGlyphCell) {
  const PixelFont& font = Font();
  for (char32_t ch : DisplayCharacters()) {
    SCOPED_TRACE(Name(ch).toStdString());
    QImage image = Paper(20, 24);
    font.draw(image, 6, 5, ch, kInk);
    const Ink ink = InkOf(image);
    EXPECT_FALSE(ink.foreign);
    if (ch == U' ') {
      EXPECT_EQ(ink.count, 0);
      continue;
    }
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.left, 6);
    EXPECT_LT(ink.right, 6 + font.width(ch));
    EXPECT_GE(ink.top, 5);
    EXPECT_LT(ink.bottom, 5 + font.height());
  }
}

TEST(PixelFont, DrawIsClippedToTheImage) {
  const PixelFont& font = Font();
  QImage whole = Paper(12, 16);
  font.draw(whole, 4, 4, U'W', kInk);
  // The same glyph hanging over the top-left corner: what remains is the same pixels,
  // shifted, and nothing wraps round to the other edges.
  QImage cut = Paper(12, 16);
  font.draw(cut, -2, -6, U'W', kInk);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 12; ++x) {
      const int wx = x + 6, wy = y + 10;
      const QRgb expected = (wx < 12 && wy < 16) ? whole.pixel(wx, wy) : kPaper;
      ASSERT_EQ(cut.pixel(x, y), expected) << x << "," << y;
    }
  }
  QImage empty;
  font.draw(empty, 0, 0, U'A', kInk);  // must not touch anything
}

TEST(PixelFont, DrawKeepsTheImagesFormatAndColour) {
  QImage image(8, 12, QImage::Format_ARGB32);
  image.fill(0u);
  Font().draw(image, 0, 0, U'H', qRgba(10, 200, 30, 255));
  const Ink ink = [&] {
    Ink result;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 8; ++x)
        if (image.pixel(x, y) != 0u) {
          ++result.count;
          result.foreign |= image.pixel(x, y) != qRgba(10, 200, 30, 255);
        }
    return result;
  }();
  EXPECT_GT(ink.count, 0);
  EXPECT_FALSE(ink.foreign);
  EXPECT_EQ(image.format(), QImage::Format_ARGB32);
}

TEST(PixelFont, UnknownCharacterHasNoWidthAndDrawsAsQuestionMark) {
  const PixelFont& font = Font();
  const char32_t unknown = U'\u4E2D';
  EXPECT_FALSE(font.has(unknown));
  EXPECT_EQ(font.width(unknown), 0);
  EXPECT_EQ(font.displayable(unknown), U'?');
  EXPECT_EQ(font.displayable(U'ñ'), U'ñ');
  QImage a = Paper(8, 12), b = Paper(8, 12);
  font.draw(a, 1, 0, unknown, kInk);
  font.draw(b, 1, 0, U'?', kInk);
  EXPECT_TRUE(a == b);
  EXPECT_GT(InkOf(a).count, 0);
}

// Draws `text` as the face does, on a face-sized image.
QImage DrawOnFace(const std::u32string& text) {
  const PixelFont& font = Font();
  QImage face = Paper(136, 58);
  const int n = static_cast<int>(text.size());
  for (int i = 1; i <= n; ++i) {
    const char32_t ch = font.displayable(text[static_cast<std::size_t>(i - 1)]);
    font.draw(face, CharLeft(n, i, font.width(ch)), kWindowTop, ch, kInk);
  }
  return face;
}

void ExpectInsideWindow(const Ink& ink) {
  EXPECT_FALSE(ink.foreign);
  EXPECT_GE(ink.left, kWindowLeft);
  EXPECT_LT(ink.right, kWindowLeft + kWindowWidth);
  EXPECT_GE(ink.top, kWindowTop);
  EXPECT_LT(ink.bottom, kWindowTop + kWindowHeight);
}

TEST(PixelFont, CargandoOnThePitchFitsTheDisplayWindow) {
  const Ink ink = InkOf(DrawOnFace(U"Cargando"));
  ASSERT_GT(ink.count, 0);
  ExpectInsideWindow(ink);
  // Centred: as much room left of the text as right of it, give or take a pixel.
  const int leftRoom = ink.left - kWindowLeft;
  const int rightRoom = kWindowLeft + kWindowWidth - 1 - ink.right;
  EXPECT_LE(std::abs(leftRoom - rightRoom), 2) << leftRoom << " vs " << rightRoom;
}

TEST(PixelFont, AnyGlyphAtEitherEndOfANineCharacterTextStaysInTheWindow) {
  for (char32_t ch : DisplayCharacters()) {
    SCOPED_TRACE(Name(ch).toStdString());
    ExpectInsideWindow(InkOf(DrawOnFace(std::u32string(1, ch) + U"        ")));
    ExpectInsideWindow(InkOf(DrawOnFace(U"        " + std::u32string(1, ch))));
  }
}

TEST(PixelFont, CapitalsAndDigitsSitInTheMiddleOfTheWindow) {
  for (char32_t ch : std::u32string(U"ABCDEHKMNOXZ0123456789ÁÑÜ")) {
    SCOPED_TRACE(Name(ch).toStdString());
    QImage image = Paper(8, 12);
    Font().draw(image, 0, 0, ch, kInk);
    const Ink ink = InkOf(image);
    const double middle = (ink.top + ink.bottom) / 2.0;
    EXPECT_GE(middle, 4.5);
    EXPECT_LE(middle, 6.5);
    EXPECT_GE(ink.top, 1) << "touches the window's top edge";
  }
}

TEST(PixelFont, ParsesTheTextForm) {
  QString error;
  const PixelFont font = PixelFont::fromText(
      u"; a comment\r\nheight 3\r\n\r\nU+0041 A\r\n.#.\r\n#.#\r\n###\r\nU+00F1\n##\n..\n.#\n", &error);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_EQ(font.height(), 3);
  EXPECT_EQ(font.width(U'A'), 3);
  EXPECT_EQ(font.width(U'ñ'), 2);
  QImage image = Paper(3, 3);
  font.draw(image, 0, 0, U'A', kInk);
  const char* expected[] = {".#.", "#.#", "###"};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(image.pixel(x, y) == kInk, expected[y][x] == '#') << x << "," << y;
}

TEST(PixelFont, MalformedGlyphsAreLeftOutAndReported) {
  struct Case {
    int line;
    const char16_t* text;
  };
  const Case cases[] = {
      {__LINE__, u"height 2\nU+0041\n##\n#\n"},              // ragged rows
      {__LINE__, u"height 2\nU+0041\n##\n"},                 // too few rows
      {__LINE__, u"height 2\nU+0041\n##\n##\n##\n"},         // too many rows
      {__LINE__, u"height 2\nU+zz41\n##\n##\n"},             // bad code point
      {__LINE__, u"U+0041\n##\n##\nheight 2\n"},             // no height before the glyph
      {__LINE__, u"height 2\nU+0041\n#x\n##\n"},             // not a row
      {__LINE__, u"height 1\nU+0041\n#################\n"},  // wider than a glyph can be
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    QString error;
    const PixelFont font = PixelFont::fromText(QStringView(c.text), &error);
    EXPECT_FALSE(font.has(U'A'));
    EXPECT_FALSE(error.isEmpty());
  }
  // A fault in one glyph leaves the others.
  QString error;
  const PixelFont font = PixelFont::fromText(u"height 1\nU+0041\n#.\n#\nU+0042\n##\n", &error);
  EXPECT_FALSE(font.has(U'A'));
  EXPECT_EQ(font.width(U'B'), 2);
}

// Whether a family is installed is fontconfig's answer for that family alone, whatever
// the case of its name. DejaVu Sans comes with the run packages.
TEST(FontFamilies, AFamilyIsInstalledWhenFontconfigKnowsIt) {
  struct Case {
    int line;
    const char* family;
    bool installed;
  };
  const Case cases[] = {
      {__LINE__, "DejaVu Sans", true},
      {__LINE__, "dejavu sans", true},
      {__LINE__, "DEJAVU SANS MONO", true},
      {__LINE__, "DejaVu", false},  // a part of a name is not a family
      {__LINE__, "No Such Family Anywhere", false},
      {__LINE__, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(fontFamilyInstalled(QString::fromUtf8(c.family)), c.installed) << c.family;
  }
}

}  // namespace
}  // namespace tavro::util
