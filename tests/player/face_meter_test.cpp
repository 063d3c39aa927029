// The level meter strip on the real window: the generated images built from the
// settings, meterBuffer composed in both colour modes, and the colour commands.
#include "tests/player/face_test.h"

namespace tavro::testing {
namespace {

using MeterTest = FaceTest;

// Drops the alpha byte. An RGB32 image reads back with alpha 0xFF, so without the mask no pixel
// would equal a value made by C(), whose top byte is zero.
QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }
// A colour written (red, green, blue).
constexpr QRgb C(int r, int g, int b) { return QRgb(r << 16 | g << 8 | b); }

TEST_F(MeterTest, DefaultImagesAndTheSeparator) {
  MainWindow& w = StartStill();
  const QImage& bright = inside(w).view().litMeter();
  const QImage& dark = inside(w).view().unlitMeter();
  ASSERT_EQ(bright.size(), QSize(19, 52));
  ASSERT_EQ(dark.size(), QSize(19, 52));
  struct Row {
    int row;
    QRgb lit, unlit;
  };
  // Both kinds of row are sampled. On the odd rows the unlit colour is half the lit one,
  // truncated: 252 gives 126 and 153 gives 76. The even rows are the darker stripes, and there the
  // unlit colour is more than half: 102 goes with 69.
  const Row rows[] = {{0, C(102, 0, 0), C(69, 0, 0)},   {1, C(252, 2, 0), C(126, 1, 0)},
                      {2, C(98, 2, 0), C(67, 1, 0)},    {25, C(153, 102, 0), C(76, 51, 0)},
                      {50, C(20, 81, 0), C(13, 56, 0)}, {51, C(48, 206, 0), C(24, 103, 0)}};
  for (const Row& r : rows) {
    for (int x = 0; x < 19; ++x) {
      SCOPED_TRACE(::testing::Message() << "row " << r.row << " column " << x);
      EXPECT_EQ(Pixel(bright, x, r.row), x == 9 ? r.unlit : r.lit);  // the separator never lights
      EXPECT_EQ(Pixel(dark, x, r.row), r.unlit);
    }
  }
}

TEST_F(MeterTest, ImagesFollowTheSettings) {
  // Written before the window starts, so that the first images are built from it. The numbers hold
  // blue in the high byte: 16711680 is 0xFF0000, pure blue. Dark may be written in hexadecimal.
  WriteIni("[GUI]\nColor1=16711680\nColor2=16777215\nDark=0x46\n");  // blue, white, 70 %
  MainWindow& w = StartStill();
  EXPECT_EQ(Pixel(inside(w).view().litMeter(), 0, 1), C(2, 2, 254));
  EXPECT_EQ(Pixel(inside(w).view().litMeter(), 18, 51), C(206, 206, 254));
  // 70 % of the lit colour, with the stripe on row 0.
  EXPECT_EQ(Pixel(inside(w).view().unlitMeter(), 0, 1), C(1, 1, 177));
}

TEST_F(MeterTest, SilenceShowsTheWholeUnlitImage) {
  MainWindow& w = StartStill();
  inside(w).stripPanel().levels().left = 0;
  inside(w).stripPanel().levels().right = 0;
  inside(w).paintMeter();
  // Comparing whole images also covers the separator column and the image's size and format.
  EXPECT_EQ(inside(w).view().meterBuffer(), inside(w).view().unlitMeter());
}

TEST_F(MeterTest, LevelsLightTheBottomRows) {
  MainWindow& w = StartStill();
  struct Case {
    std::uint8_t left, right;
    int lh, rh;
  };
  // 64 lights 26 rows and 128 all 52. Levels 1 and 2 light no row of their own, so a right level
  // of 1 beside 64 shows 26 rows, and 2 beside 128 shows 52. The rule does not work the other way:
  // a left level of 0 beside 64 stays unlit.
  const Case cases[] = {{64, 1, 26, 26}, {0, 64, 0, 26}, {128, 2, 52, 52}, {128, 64, 52, 26}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.left) << "/" << int(c.right));
    inside(w).stripPanel().levels().left = c.left;
    inside(w).stripPanel().levels().right = c.right;
    inside(w).paintMeter();
    const QImage& m = inside(w).view().meterBuffer();
    // Source and target rows are the same in each check: a level uncovers the lit image from the
    // bottom up and does not shift or stretch it, so a row keeps its colour at any level.
    EXPECT_TRUE(HoldsRegion(m, 0, 0, inside(w).view().unlitMeter(), 0, 0, 9, 52 - c.lh));
    EXPECT_TRUE(HoldsRegion(m, 0, 52 - c.lh, inside(w).view().litMeter(), 0, 52 - c.lh, 9, c.lh));
    EXPECT_TRUE(HoldsRegion(m, 10, 0, inside(w).view().unlitMeter(), 10, 0, 9, 52 - c.rh));
    EXPECT_TRUE(HoldsRegion(m, 10, 52 - c.rh, inside(w).view().litMeter(), 10, 52 - c.rh, 9, c.rh));
    EXPECT_TRUE(HoldsRegion(m, 9, 0, inside(w).view().unlitMeter(), 9, 0, 1, 52));  // column 9 is never lit
  }
}

TEST_F(MeterTest, BlackUnlitTopsAreDrawnWhiteButTheSeparatorStaysBlack) {
  MainWindow& w = StartStill();
  inside(w).setUnlitBrightness(inside(w).backgroundActions()[7]);
  // The fallback of -1 tells a stored 0 from a key that is absent.
  EXPECT_EQ(inside(w).settings().file()->readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), -1), 0);
  inside(w).stripPanel().levels().left = 64;
  inside(w).stripPanel().levels().right = 32;
  inside(w).paintMeter();
  const QImage& m = inside(w).view().meterBuffer();
  EXPECT_EQ(Pixel(m, 0, 0), C(255, 255, 255));
  // Left level 64 lights rows 26 to 51, so row 25 is the last unlit one. Right level 32 lights 13
  // rows, 39 to 51, so row 38 is the last unlit one on that side. These edge rows would catch a
  // height that is off by one.
  EXPECT_EQ(Pixel(m, 8, 25), C(255, 255, 255));
  EXPECT_EQ(Pixel(m, 18, 38), C(255, 255, 255));
  EXPECT_EQ(Pixel(m, 0, 51), C(48, 206, 0));  // lit
  EXPECT_EQ(Pixel(m, 18, 39), Pixel(inside(w).view().litMeter(), 18, 39));
  for (int y = 0; y < 52; ++y) EXPECT_EQ(Pixel(m, 9, y), 0u) << "row " << y;
}

TEST_F(MeterTest, SkinColoursComeFromTheSheet) {
  MainWindow& w = StartStill();
  QImage sheet = CoordinateSheet();
  // Set before the sheet is handed over: QImage copies on write, so a later change to this local
  // would not reach the skin. The left band starts at sheet column 140, so this pixel lands in the
  // buffer at column 5, row 51.
  sheet.setPixel(145, 51, qRgb(0, 0, 0));  // pure black in the left band is drawn white
  inside(w).skin().active() = sheet;
  inside(w).skinColorsAction()->setChecked(true);

  inside(w).stripPanel().levels().left = 0;
  inside(w).stripPanel().levels().right = 0;
  inside(w).paintMeter();
  EXPECT_TRUE(
      HoldsRegion(inside(w).view().meterBuffer(), 0, 0, sheet, 3, 3, 19, 52));  // the unlit window alone

  inside(w).stripPanel().levels().left = 64;   // 26 rows
  inside(w).stripPanel().levels().right = 32;  // 13 rows
  inside(w).paintMeter();
  const QImage& m = inside(w).view().meterBuffer();
  EXPECT_TRUE(HoldsRegion(m, 0, 0, sheet, 3, 3, 9, 26));
  // The bands are read at the buffer's own row, while the unlit window is read three rows lower.
  // 25 of the 26 lit rows are compared, because row 51 holds the black pixel that is drawn white.
  EXPECT_TRUE(HoldsRegion(m, 0, 26, sheet, 140, 26, 9, 25));
  EXPECT_EQ(Pixel(m, 5, 51), C(255, 255, 255));
  EXPECT_TRUE(HoldsRegion(m, 10, 0, sheet, 13, 3, 9, 39));
  // Column 9: the unlit window above the left band, the left band's last column (the
  // shared 149) above the right band, and the right band, which comes second, in its rows.
  EXPECT_TRUE(HoldsRegion(m, 9, 0, sheet, 12, 3, 1, 26));
  EXPECT_TRUE(HoldsRegion(m, 9, 26, sheet, 149, 26, 1, 13));
  EXPECT_TRUE(HoldsRegion(m, 9, 39, sheet, 149, 39, 10, 13));
  inside(w).stripPanel().levels().right = 0;  // the right column follows the left
  inside(w).paintMeter();
  EXPECT_TRUE(HoldsRegion(inside(w).view().meterBuffer(), 9, 26, sheet, 149, 26, 10, 26));
}

TEST_F(MeterTest, TinySheetDrawsWhatItHas) {
  MainWindow& w = StartStill();
  inside(w).skinColorsAction()->setChecked(true);
  inside(w).paintMeter();
  // The copy keeps these pixels while the buffer is drawn into again. It is the expected result
  // below, since a sheet with nothing to give leaves the earlier composition standing.
  const QImage before = inside(w).view().meterBuffer();
  QImage tiny(1, 1, QImage::Format_RGB32);
  tiny.fill(qRgb(9, 9, 9));
  inside(w).skin().active() = tiny;
  inside(w).stripPanel().levels().left = 128;
  inside(w).paintMeter();
  // (-3, -3) puts the one pixel outside the buffer; the bands are outside the sheet.
  EXPECT_EQ(inside(w).view().meterBuffer(), before);
}

TEST_F(MeterTest, NothingIsPaintedWhileHidden) {
  MainWindow& w = StartStill();
  w.hide();
  // A colour the meter would not produce here, so that any drawing would show.
  inside(w).view().meterBuffer().fill(qRgb(1, 2, 3));
  inside(w).paintMeter();
  EXPECT_EQ(Pixel(inside(w).view().meterBuffer(), 5, 5), C(1, 2, 3));
}

TEST_F(MeterTest, BackgroundItemsStoreTheirTagAndRebuild) {
  MainWindow& w = StartStill();
  const std::pair<QAction*, int> items[] = {
      {inside(w).backgroundActions()[0], 70}, {inside(w).backgroundActions()[1], 60},
      {inside(w).backgroundActions()[2], 50}, {inside(w).backgroundActions()[3], 40},
      {inside(w).backgroundActions()[4], 30}, {inside(w).backgroundActions()[5], 20},
      {inside(w).backgroundActions()[6], 10}, {inside(w).backgroundActions()[7], 0}};
  // The file is read after each item, so each tag must be stored at once. The items are plain
  // commands and carry no check mark.
  for (const auto& [item, tag] : items) {
    item->trigger();  // through the menu's own connection
    EXPECT_EQ(inside(w).settings().file()->readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), -1),
              tag);
    EXPECT_FALSE(item->isChecked());
  }
  inside(w).backgroundActions()[0]->trigger();
  EXPECT_EQ(Pixel(inside(w).view().unlitMeter(), 0, 1), C(176, 1, 0));
  EXPECT_EQ(Pixel(inside(w).view().unlitMeter(), 0, 0), C(97, 0, 0));
}

TEST_F(MeterTest, HighColourIsChosenInTheDialog) {
  // 4210816 is 0x404080, with red 0x80 in the low byte. Red and blue differ, so a swap of the two
  // on the way to the dialog's preset would show.
  WriteIni("[GUI]\nColor1=4210816\n");  // (128, 64, 64)
  MainWindow& w = StartStill();
  ui.colorAnswer = QColor(0, 0, 255);
  w.pickHighColor();
  EXPECT_EQ(ui.pickColorCalls, 1);
  EXPECT_EQ(ui.lastColorPreset, QColor(128, 64, 64));
  EXPECT_EQ(inside(w).settings().file()->readInteger(QStringLiteral("GUI"), QStringLiteral("Color1"), -1),
            16711680);
  EXPECT_EQ(Pixel(inside(w).view().litMeter(), 0, 1), C(0, 2, 252));  // blue at the top, green below
}

TEST_F(MeterTest, LowColourIsChosenInTheDialog) {
  MainWindow& w = StartStill();
  ui.colorAnswer = QColor(255, 255, 255);
  w.pickLowColor();
  EXPECT_EQ(ui.lastColorPreset, QColor(0, 255, 0));  // the default green
  EXPECT_EQ(inside(w).settings().file()->readInteger(QStringLiteral("GUI"), QStringLiteral("Color2"), -1),
            16777215);
  // Row 51 mixes 48 parts of the high red with 206 of the low colour. With white below, red
  // becomes 48 + 206 = 254, and green and blue 206.
  EXPECT_EQ(Pixel(inside(w).view().litMeter(), 0, 51), C(254, 206, 206));
}

TEST_F(MeterTest, CancellingTheDialogChangesNothingButStillRebuilds) {
  MainWindow& w = StartStill();
  const QByteArray before = ReadIni();
  const QImage lit = inside(w).view().litMeter();
  ui.colorAnswer.reset();
  // Emptied first, so that finding the same image afterwards proves it was built again and not
  // just left alone.
  inside(w).view().litMeter() = QImage();
  w.pickHighColor();
  EXPECT_EQ(ReadIni(), before);
  EXPECT_EQ(inside(w).view().litMeter(), lit);
  inside(w).view().unlitMeter() = QImage();
  w.pickLowColor();
  EXPECT_EQ(ReadIni(), before);
  EXPECT_EQ(inside(w).view().unlitMeter().size(), QSize(19, 52));
}

TEST_F(MeterTest, DefaultColoursRestoreRedGreenAndFortyPercent) {
  MainWindow& w = StartStill();
  inside(w).backgroundActions()[7]->trigger();
  ui.colorAnswer = QColor(0, 0, 255);
  w.pickHighColor();
  // The darkness stored here is 40, not the 50 that a start without settings uses. Row 1 shows it:
  // 40 % of 252 is 100, where the default images have 126.
  w.restoreDefaultColors();
  const auto read = [&](const char* key) {
    return inside(w).settings().file()->readInteger(QStringLiteral("GUI"), QString::fromLatin1(key), -1);
  };
  EXPECT_EQ(read("Color1"), 255);
  EXPECT_EQ(read("Color2"), 65280);
  EXPECT_EQ(read("Dark"), 40);
  EXPECT_EQ(Pixel(inside(w).view().litMeter(), 0, 1), C(252, 2, 0));
  EXPECT_EQ(Pixel(inside(w).view().unlitMeter(), 0, 1), C(100, 0, 0));
}

TEST_F(MeterTest, ColoursChangedInSkinModeShowOnceItIsLeft) {
  MainWindow& w = StartStill();
  inside(w).skin().active() = CoordinateSheet();
  w.toggleSkinColors();
  ASSERT_TRUE(inside(w).skinColorsAction()->isChecked());
  ui.colorAnswer = QColor(0, 0, 255);
  // The generated images are rebuilt even though the sheet is what is shown, so leaving skin mode
  // needs only a new composition. Row 1 then has half of the new lit blue, 126 of 252.
  w.pickHighColor();
  inside(w).paintMeter();
  EXPECT_TRUE(HoldsRegion(inside(w).view().meterBuffer(), 0, 0, inside(w).skin().active(), 3, 3, 19, 52));
  w.toggleSkinColors();
  inside(w).paintMeter();
  EXPECT_EQ(inside(w).view().meterBuffer(), inside(w).view().unlitMeter());
  EXPECT_EQ(Pixel(inside(w).view().unlitMeter(), 0, 1), C(0, 1, 126));
}

TEST_F(MeterTest, StripShowsTheMeterBuffer) {
  MainWindow& w = StartStill();
  // A level between silence and full puts both lit and unlit rows in the picture.
  inside(w).stripPanel().levels().left = 100;
  inside(w).paintMeter();
  // The grab is converted because QImage's comparison also requires equal formats.
  EXPECT_EQ(inside(w).levelStrip()->grab().toImage().convertToFormat(QImage::Format_RGB32),
            inside(w).view().meterBuffer());
}

}  // namespace
}  // namespace tavro::testing
