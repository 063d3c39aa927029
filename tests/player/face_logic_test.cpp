// The face's arithmetic without a window: the element map, fill sizes, text placement,
// meter heights and colours, the level word, the window drag, the marquee and the
// position texts.
#include "player/logic/face_logic.h"

#include <gtest/gtest.h>

#include <vector>

#include "player/logic/face_elements.h"
#include "player/logic/face_layout.h"

namespace tavro::player {
namespace {

TEST(HitTestTest, MapsPointsToElements) {
  struct Case {
    int x, y;
    Element want;
  };
  const Case cases[] = {
      // The split button and its diagonal.
      {109, 3, Element::Next},
      {120, 14, Element::Next},
      {132, 3, Element::Next},
      {132, 25, Element::Next},
      {109, 4, Element::Previous},
      {110, 25, Element::Previous},
      {120, 15, Element::Previous},
      {133, 25, Element::None},
      {108, 3, Element::None},
      // Playlist, one column wider than its image.
      {121, 38, Element::PlayList},
      {133, 27, Element::PlayList},
      {120, 30, Element::None},
      {121, 39, Element::None},
      // Position bar.
      {133, 54, Element::Seek},
      {34, 40, Element::Seek},
      {134, 45, Element::None},
      {33, 45, Element::None},
      {80, 55, Element::None},
      // Volume slot.
      {25, 4, Element::Volume},
      {28, 53, Element::Volume},
      {25, 3, Element::None},
      {29, 30, Element::None},
      {25, 54, Element::None},
      // Big buttons, corners and gaps.
      {34, 3, Element::Play},
      {56, 25, Element::Play},
      {57, 10, Element::None},
      {59, 3, Element::Pause},
      {81, 25, Element::Pause},
      {84, 3, Element::Stop},
      {106, 25, Element::Stop},
      {50, 26, Element::None},
      // Small buttons.
      {82, 27, Element::Expand},
      {93, 38, Element::Expand},
      {94, 30, Element::None},
      {95, 27, Element::Loop},
      {106, 38, Element::Loop},
      {107, 30, Element::None},
      {108, 27, Element::Load},
      {119, 38, Element::Load},
      {80, 30, Element::None},  // the display window
      // Nothing outside the face, nothing at negative coordinates.
      {-1, 10, Element::None},
      {30, -5, Element::None},
      {-109, -3, Element::None},
      {65535, 65535, Element::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hitTest(c.x, c.y), c.want) << "at (" << c.x << ", " << c.y << ")";
  }
}

TEST(FaceLogicTest, VolumeFillHeight) {
  const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {98, 49}, {100, 50}};
  for (const auto& [volume, rows] : cases) EXPECT_EQ(volumeFillHeight(volume), rows) << "volume " << volume;
}

TEST(FaceLogicTest, PositionFillWidth) {
  struct Case {
    std::int32_t position, length, want;
  };
  const Case cases[] = {
      {0, 0, 99},                  // nothing loaded: full
      {123, 0, 99},                //
      {0, 10, 0},                  //
      {5, 10, 49},                 // truncated
      {10, 10, 99},                // at the end
      {15, 10, 148},               // past the end: not limited
      {-5, 10, -49},               // truncated toward zero
      {7, -10, -69},               // truncated toward zero
      {40, 3, 1320},               //
      {30000000, 1, -1324967296},  // the product wraps as a 32-bit integer
  };
  for (const Case& c : cases) {
    EXPECT_EQ(positionFillWidth(c.position, c.length), c.want) << c.position << " of " << c.length;
  }
  EXPECT_EQ(positionFillWidth(5, -1), -495);
  // The one quotient that overflows wraps instead of trapping.
  EXPECT_EQ(positionFillWidth(INT32_MIN, -1), INT32_MIN);
}

TEST(FaceLogicTest, DisplayCharactersAreCentredOnAFivePixelPitch) {
  // The centre is where a glyph of width 0 starts; a wider glyph starts W div 2 before it.
  std::vector<int> nine, eight;
  for (int i = 1; i <= 9; ++i) nine.push_back(displayCharX(9, i, 0));
  for (int i = 1; i <= 8; ++i) eight.push_back(displayCharX(8, i, 0));
  EXPECT_EQ(nine, (std::vector<int>{36, 41, 46, 51, 56, 61, 66, 71, 76}));
  EXPECT_EQ(eight, (std::vector<int>{39, 44, 49, 54, 59, 64, 69, 74}));
  EXPECT_EQ(displayCharX(9, 1, 5), 34);
  EXPECT_EQ(displayCharX(9, 1, 4), 34);
  EXPECT_EQ(displayCharX(1, 1, 3), 59);
}

TEST(FaceLogicTest, MeterLitHeights) {
  const std::pair<int, int> single[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {64, 26}, {127, 51}, {128, 52}};
  for (const auto& [level, rows] : single) EXPECT_EQ(meterLitHeight(level), rows) << "level " << level;

  struct Case {
    std::uint8_t left, right;
    int lh, rh;
  };
  const Case pairs[] = {
      {64, 1, 26, 26},  // an unlit right column shows the left column's height
      {0, 64, 0, 26},  {128, 64, 52, 26}, {0, 0, 0, 0}, {2, 128, 0, 52},
  };
  for (const Case& c : pairs) {
    const MeterHeights h = meterLitHeights(c.left, c.right);
    EXPECT_EQ(h.left, c.lh) << int(c.left) << "/" << int(c.right);
    EXPECT_EQ(h.right, c.rh) << int(c.left) << "/" << int(c.right);
  }
}

// Colours are written (red, green, blue) as BgrColor 0x00BBGGRR.
constexpr util::BgrColor Rgb(int r, int g, int b) { return util::BgrColor(r | g << 8 | b << 16); }

TEST(FaceLogicTest, MeterColumnsWithTheDefaults) {
  const MeterColumns c = buildMeterColumns(255, 65280, 50);
  struct Row {
    int row;
    util::BgrColor bright, dark;
  };
  const Row rows[] = {
      {0, Rgb(102, 0, 0), Rgb(69, 0, 0)},   {1, Rgb(252, 2, 0), Rgb(126, 1, 0)},
      {2, Rgb(98, 2, 0), Rgb(67, 1, 0)},    {25, Rgb(153, 102, 0), Rgb(76, 51, 0)},
      {50, Rgb(20, 81, 0), Rgb(13, 56, 0)}, {51, Rgb(48, 206, 0), Rgb(24, 103, 0)},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(c.bright[r.row], r.bright) << "row " << r.row;
    EXPECT_EQ(c.dark[r.row], r.dark) << "row " << r.row;
  }
}

TEST(FaceLogicTest, MeterColumnsWithOtherSettings) {
  // "70%".
  const MeterColumns seventy = buildMeterColumns(255, 65280, 70);
  EXPECT_EQ(seventy.dark[1], Rgb(176, 1, 0));
  EXPECT_EQ(seventy.dark[0], Rgb(97, 0, 0));
  // Blue over white.
  const MeterColumns blue = buildMeterColumns(Rgb(0, 0, 255), Rgb(255, 255, 255), 50);
  EXPECT_EQ(blue.bright[1], Rgb(2, 2, 254));
  EXPECT_EQ(blue.bright[51], Rgb(206, 206, 254));
  // "Negro": every unlit pixel black, the lit ones untouched.
  const MeterColumns black = buildMeterColumns(255, 65280, 0);
  for (int r = 0; r < 52; ++r) EXPECT_EQ(black.dark[r], 0u) << "row " << r;
  EXPECT_EQ(black.bright[1], Rgb(252, 2, 0));
  // A hand-edited darkness outside 0..100 wraps per channel instead of failing.
  const MeterColumns odd = buildMeterColumns(255, 65280, 250);
  EXPECT_EQ(odd.bright[1], Rgb(252, 2, 0));
  EXPECT_EQ(odd.dark[1] & 0xFF000000u, 0u);
}

TEST(FaceLogicTest, SplitLevel) {
  struct Case {
    DWORD level;
    int left, right;
  };
  const Case cases[] = {
      {MAKELONG(128, 64), 128, 64},
      {MAKELONG(0, 0), 0, 0},
      {DWORD(-1), 0, 0},                   // the failure result is silence
      {MAKELONG(0x1FF, 0x180), 255, 128},  // only the low byte of each word
      {0xFFFFFFFEu, 254, 255},             // any other result is used as it comes
  };
  for (const Case& c : cases) {
    const Levels l = splitLevel(c.level);
    EXPECT_EQ(l.left, c.left) << std::hex << c.level;
    EXPECT_EQ(l.right, c.right) << std::hex << c.level;
  }
}

TEST(FaceLogicTest, DragTarget) {
  struct Case {
    QPoint cursor;
    int ax, ay;
    QSize screen, window;
    QPoint want;
  };
  const Case cases[] = {
      {{500, 300}, 10, 20, {1024, 768}, {136, 58}, {487, 277}},
      {{5, 5}, 10, 20, {1024, 768}, {136, 58}, {0, 0}},
      {{1200, 900}, 10, 20, {1024, 768}, {32, 58}, {992, 710}},
      {{1200, 5}, 10, 20, {1024, 768}, {136, 115}, {888, 0}},
      // A window larger than the screen: the upper bound comes last and wins.
      {{5, 5}, 1, 1, {100, 50}, {136, 58}, {-36, -8}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dragTarget(c.cursor, c.ax, c.ay, c.screen, c.window), c.want)
        << "cursor " << c.cursor.x() << "," << c.cursor.y();
  }
}

// The windows the display shows at the scroll steps of `ticks` ticks.
std::vector<QString> ScrollSteps(const QString& title, int ticks, std::uint16_t& offset,
                                 std::uint16_t& delay) {
  std::vector<QString> shown;
  QString display;
  for (int t = 0; t < ticks; ++t) {
    marqueeTick(title, offset, delay, display);
    if (delay == 0) shown.push_back(display);
  }
  return shown;
}

TEST(MarqueeTest, TenCharacterTitleCyclesThroughTwentySteps) {
  std::uint16_t offset = 0, delay = 0;
  QString display = QStringLiteral("Cargando");
  // The first three ticks only count.
  for (int t = 0; t < 3; ++t) {
    marqueeTick(QStringLiteral("ABCDEFGHIJ"), offset, delay, display);
    EXPECT_EQ(delay, t + 1);
    EXPECT_EQ(display, QStringLiteral("Cargando"));
  }
  std::vector<QString> steps;
  for (int t = 0; t < 4 * 21 - 3; ++t) {
    marqueeTick(QStringLiteral("ABCDEFGHIJ"), offset, delay, display);
    if (delay == 0) steps.push_back(display);
    EXPECT_LE(delay, 3);
  }
  ASSERT_EQ(steps.size(), 21u);
  EXPECT_EQ(steps[0], QStringLiteral("         "));   // offset 0
  EXPECT_EQ(steps[1], QStringLiteral("         "));   // offset 1
  EXPECT_EQ(steps[2], QStringLiteral("        A"));   // offset 2
  EXPECT_EQ(steps[10], QStringLiteral("ABCDEFGHI"));  // offset 10
  EXPECT_EQ(steps[11], QStringLiteral("BCDEFGHIJ"));  // offset 11
  EXPECT_EQ(steps[19], QStringLiteral("J        "));  // offset 19
  EXPECT_EQ(steps[20], QStringLiteral("         "));  // the cycle starts again
  for (const QString& s : steps) EXPECT_EQ(s.size(), 9);
  EXPECT_EQ(offset, 1);
}

TEST(MarqueeTest, ShortTitlesStandStill) {
  for (const QString& title : {QStringLiteral("Cargando"), QStringLiteral(""), QStringLiteral("Ópera ñu")}) {
    std::uint16_t offset = 5, delay = 2;
    QString display;
    for (int t = 0; t < 40; ++t) {
      marqueeTick(title, offset, delay, display);
      ASSERT_EQ(display, title);
    }
    // The counters keep whatever they had.
    EXPECT_EQ(offset, 5);
    EXPECT_EQ(delay, 2);
  }
}

TEST(MarqueeTest, NineCharacterTitleScrolls) {
  std::uint16_t offset = 0, delay = 0;
  const std::vector<QString> steps = ScrollSteps(QStringLiteral("Tavro 2.1"), 4 * 12, offset, delay);
  ASSERT_EQ(steps.size(), 12u);
  EXPECT_EQ(steps[0], QStringLiteral("         "));
  EXPECT_EQ(steps[9], QStringLiteral(" Tavro 2."));
  EXPECT_EQ(steps[10], QStringLiteral("Tavro 2.1"));
  EXPECT_EQ(steps[11], QStringLiteral("avro 2.1 "));
}

TEST(MarqueeTest, CountsUserVisibleCharacters) {
  // Eight characters, one of them written as a letter and a combining accent: it stands.
  const QString eight = QStringLiteral("Canci") + QStringLiteral("o\u0301") + QStringLiteral("n!");
  std::uint16_t offset = 0, delay = 0;
  QString display;
  marqueeTick(eight, offset, delay, display);
  EXPECT_EQ(display, eight);
  EXPECT_EQ(delay, 0);
  // Nine of them scroll, and a window never splits one.
  const QString nine = eight + QStringLiteral("\U0001F3B5");
  offset = 11;
  delay = 3;
  marqueeTick(nine, offset, delay, display);
  EXPECT_EQ(display, QStringLiteral("anci") + QStringLiteral("o\u0301") + QStringLiteral("n!\U0001F3B5 "));
  EXPECT_EQ(charCount(display), 9);
}

TEST(FaceLogicTest, CharacterRoutines) {
  const QString accented = QStringLiteral("a\u0301b\U0001F3B5c\r\nd");
  EXPECT_EQ(charCount(accented), 6);  // CR LF is one character
  EXPECT_EQ(midChars(accented, 0, 2), QStringLiteral("a\u0301b"));
  EXPECT_EQ(midChars(accented, 2, 2), QStringLiteral("\U0001F3B5c"));
  EXPECT_EQ(midChars(accented, 3, 9), QStringLiteral("c\r\nd"));
  EXPECT_EQ(midChars(accented, 6, 9), QString());
  EXPECT_EQ(leftChars(QStringLiteral("Cargando..."), 9), QStringLiteral("Cargando."));
  EXPECT_EQ(splitChars(accented, 3),
            (QStringList{QStringLiteral("a\u0301"), QStringLiteral("b"), QStringLiteral("\U0001F3B5")}));
  EXPECT_EQ(splitChars(QStringLiteral("abc"), 9), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(charCount(QString()), 0);
}

TEST(TickLogicTest, ZeroPadded3) {
  const std::pair<int, const char*> cases[] = {
      {7, "007"}, {42, "042"}, {123, "123"}, {1234, "1234"}, {0, "000"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(zeroPadded3(value), QString::fromLatin1(text)) << value;
}

TEST(TickLogicTest, ModulePositionText) {
  const std::pair<DWORD, const char*> cases[] = {
      {MAKELONG(5, 12), "005x012"},
      {MAKELONG(123, 7), "123x007"},
      {MAKELONG(1234, 0), "1234x000"},
      {MAKELONG(65535, 65535), "65535x655"},  // cut to the display's 9 characters
  };
  for (const auto& [position, text] : cases)
    EXPECT_EQ(modulePositionText(position), QString::fromLatin1(text));
}

TEST(TickLogicTest, StreamPositionValue) {
  EXPECT_EQ(streamPositionValue(5000999), 5000);
  EXPECT_EQ(streamPositionValue(999), 0);
  // Divided as an unsigned number: a failed query reads as a large position.
  EXPECT_EQ(streamPositionValue(DWORD(-1)), 4294967);
}

// The promises the compositor and the hit test make of the layout: every sheet copy
// reads inside the sheet and writes inside the face, and no two element rectangles
// overlap (each match of the hit test replaces the one before).
TEST(FaceLayoutTest, CopiesFitAndElementsDoNotOverlap) {
  using namespace layout;
  const Rect sheet{0, 0, kSheetWidth, kSheetHeight};
  const Rect face{0, 0, kFaceWidth, kFaceHeight};
  for (const ElementImage& image : kPressedImages) {
    const SheetCopy& c = image.copy;
    SCOPED_TRACE(static_cast<int>(image.element));
    EXPECT_TRUE(sheet.contains(c.sx, c.sy) && sheet.contains(c.sx + c.w - 1, c.sy + c.h - 1));
    EXPECT_TRUE(face.contains(c.dx, c.dy) && face.contains(c.dx + c.w - 1, c.dy + c.h - 1));
  }
  for (const Rect& r : {kSheetVolumeFill, kSheetPositionFill}) {
    EXPECT_TRUE(sheet.contains(r.x, r.y) && sheet.contains(r.right(), r.bottom()));
  }
  EXPECT_LE(kSheetRightBand + kBandWidth, kSheetWidth);
  std::vector<Rect> rects{kSplitButton};
  for (const ElementRect& e : kElementsBeforeSplit) rects.push_back(e.rect);
  for (const ElementRect& e : kElementsAfterSplit) rects.push_back(e.rect);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const Rect& a = rects[i];
    EXPECT_TRUE(face.contains(a.x, a.y) && face.contains(a.right(), a.bottom())) << i;
    for (std::size_t j = i + 1; j < rects.size(); ++j) {
      const Rect& b = rects[j];
      const bool apart = a.right() < b.x || b.right() < a.x || a.bottom() < b.y || b.bottom() < a.y;
      EXPECT_TRUE(apart) << i << " and " << j;
    }
  }
}

}  // namespace
}  // namespace tavro::player
