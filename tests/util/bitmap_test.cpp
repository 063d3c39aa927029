// Tests of the bitmap helpers: clipping of rectangle copies against both images, the
// brush copy's replacement of pure black, sources of other formats, and copies within
// one image.
#include "util/bitmap.h"

#include <gtest/gtest.h>

#include <QImage>

namespace tavro::util {
namespace {

// Runs copyRect, copyReplacingBlack and drawImage on small images and checks where pixels land.
// Sources come from Numbered, where a pixel's colour tells its origin, and destinations are mostly
// filled with this grey, so an untouched pixel is recognisable. Expected results are either worked
// out by hand or built by ReferenceCopy, a slow copy that tests bounds at each pixel. Comparing
// whole images also catches writes outside the intended rectangle.
constexpr QRgb kMarker = 0xFF7F7F7Fu;

// An image whose every pixel is distinct: red is x, green is y, blue is `tag`.
QImage Numbered(int w, int h, int tag) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    // Adding 1 keeps red and green above zero, so no pixel is pure black even with tag 0, and a
    // brush copy of such an image must equal a plain copy. Colours stay distinct while both sides
    // are at most 255.
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x + 1, y + 1, tag));
  }
  return image;
}

QImage Filled(int w, int h, QRgb color) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// The copy pixel by pixel, skipping whatever lies outside either image.
void ReferenceCopy(QImage& dst, int dx, int dy, const QImage& src, int sx, int sy, int w, int h) {
  // A deep copy taken first lets src and dst be the same image: pixels already written are not
  // read back as source. A negative w or h runs no iteration.
  const QImage from = src.copy();
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      if (from.valid(sx + i, sy + j) && dst.valid(dx + i, dy + j))
        dst.setPixel(dx + i, dy + j, from.pixel(sx + i, sy + j));
    }
  }
}

TEST(CopyRect, ClipsToSourceAndDestination) {
  const QImage src = Numbered(6, 5, 9);
  struct Case {
    const char* what;
    int dx, dy, sx, sy, w, h;
  };
  // The source is 6 x 5, the destination 5 x 4. For the negative destination, source columns 2..3
  // and rows 1..3 land on columns 0..1 and rows 0..2.
  const Case cases[] = {
      {"inside both", 1, 1, 2, 1, 3, 2},
      {"whole source at origin", 0, 0, 0, 0, 6, 5},
      {"negative destination", -2, -1, 0, 0, 4, 4},
      {"negative source", 1, 1, -2, -3, 5, 5},
      {"past the destination's right and bottom", 3, 2, 0, 0, 6, 5},
      {"past the source's right and bottom", 0, 0, 4, 3, 5, 5},
      {"entirely outside the destination", 7, 0, 0, 0, 3, 3},
      {"entirely outside the source", 0, 0, 6, 0, 3, 3},
      {"zero rows", 0, 0, 0, 0, 3, 0},
      {"negative size", 0, 0, 0, 0, -3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QImage got = Filled(5, 4, kMarker);
    QImage expected = got.copy();
    copyRect(got, c.dx, c.dy, src, c.sx, c.sy, c.w, c.h);
    ReferenceCopy(expected, c.dx, c.dy, src, c.sx, c.sy, c.w, c.h);
    EXPECT_EQ(got, expected);
  }
}

TEST(CopyRect, ExtremeCoordinatesDoNotOverflow) {
  const QImage src = Numbered(5, 4, 7);
  QImage dst = Filled(5, 4, kMarker);
  // Reaching column 0 from INT32_MIN takes an offset of 2147483648, more than the width allows, so
  // nothing may be written.
  copyRect(dst, INT32_MIN, INT32_MAX, src, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX);
  EXPECT_EQ(dst, Filled(5, 4, kMarker));
  // Offset 1000000000 maps to pixel 0 in both images and the size reaches well past their ends, so
  // the whole picture is copied.
  copyRect(dst, -1000000000, -1000000000, src, -1000000000, -1000000000, INT32_MAX, INT32_MAX);
  EXPECT_EQ(dst, src);
}

TEST(CopyRect, WholeImagesOfTheSameSize) {
  const QImage src = Numbered(19, 52, 3);
  QImage dst = Filled(19, 52, kMarker);
  drawImage(dst, 0, 0, src);
  EXPECT_EQ(dst, src);

  QImage shared = src;  // shares src's pixels until written
  const QImage other = Numbered(19, 52, 4);
  // Writing must detach `shared` from src first, or src would change as well.
  copyRect(shared, 0, 0, other, 0, 0, 19, 52);
  EXPECT_EQ(shared, other);
  EXPECT_EQ(src, Numbered(19, 52, 3));

  // One row short is no whole-image copy.
  QImage part = Filled(19, 52, kMarker);
  copyRect(part, 0, 0, src, 0, 0, 19, 51);
  EXPECT_EQ(part.pixel(18, 50), src.pixel(18, 50));
  EXPECT_EQ(part.pixel(0, 51), kMarker);
}

TEST(CopyRect, CopiesTheNamedPixels) {
  QImage dst = Filled(4, 4, kMarker);
  copyRect(dst, -1, 2, Numbered(3, 3, 0), 0, 0, 3, 3);
  // Source columns 1..2, rows 0..1 land on destination columns 0..1, rows 2..3.
  EXPECT_EQ(dst.pixel(0, 2), qRgb(2, 1, 0));
  EXPECT_EQ(dst.pixel(1, 3), qRgb(3, 2, 0));
  // Column 2 would need source column 3, which a 3-pixel-wide source lacks.
  EXPECT_EQ(dst.pixel(2, 2), kMarker);
  EXPECT_EQ(dst.pixel(0, 1), kMarker);
}

TEST(CopyRect, OverlappingCopyWithinOneImage) {
  // The shifts go both ways: moving down or right would overwrite source pixels not yet read if
  // copied from the top left, and moving up or left if copied from the bottom right.
  const struct {
    int dx, dy, sx, sy;
  } cases[] = {{1, 1, 0, 0}, {0, 0, 1, 1}, {2, 0, 0, 0}, {0, 0, 2, 0}, {0, 2, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ',' << c.dy << " from " << c.sx << ',' << c.sy);
    QImage got = Numbered(5, 5, 1);
    QImage expected = got.copy();
    ReferenceCopy(expected, c.dx, c.dy, expected, c.sx, c.sy, 4, 4);
    copyRect(got, c.dx, c.dy, got, c.sx, c.sy, 4, 4);
    EXPECT_EQ(got, expected);
    QImage brushed = Numbered(5, 5, 1);
    copyReplacingBlack(brushed, c.dx, c.dy, brushed, c.sx, c.sy, 4, 4, qRgb(255, 255, 255));
    // White showing up here would mean a pixel was wrongly taken for black.
    EXPECT_EQ(brushed, expected);
  }
}

TEST(CopyRect, LeavesImagesThatShareDataApart) {
  QImage src = Numbered(3, 3, 2);
  QImage dst = src;  // shares src's pixels until written
  copyRect(dst, 0, 0, src, 1, 1, 2, 2);
  EXPECT_EQ(src, Numbered(3, 3, 2));
  EXPECT_EQ(dst.pixel(0, 0), qRgb(2, 2, 2));
}

TEST(CopyRect, ConvertsSourcesAndDestinationsOfOtherFormats) {
  const QImage rgb32 = Numbered(4, 3, 5);
  for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_ARGB32, QImage::Format_RGB16}) {
    SCOPED_TRACE(format);
    const QImage src = rgb32.convertToFormat(format);
    QImage dst = Filled(4, 3, kMarker);
    copyRect(dst, 0, 0, src, 0, 0, 4, 3);
    // The expected image passes through `format` too, since RGB16 keeps fewer bits per channel and
    // its loss is not the copy's fault.
    EXPECT_EQ(dst, src.convertToFormat(QImage::Format_RGB32));

    QImage other = Filled(4, 3, kMarker).convertToFormat(format);
    // Starting at column 1 leaves column 0 with the old content, which must survive the
    // destination's change to RGB32.
    copyRect(other, 1, 0, rgb32, 0, 0, 4, 3);
    EXPECT_EQ(other.format(), QImage::Format_RGB32);
    EXPECT_EQ(
        other.pixel(0, 0),
        Filled(1, 1, kMarker).convertToFormat(format).convertToFormat(QImage::Format_RGB32).pixel(0, 0));
    // The source colour arrives exact, even where `format` could not hold it, so the destination
    // has to be converted before the copy and not after.
    EXPECT_EQ(other.pixel(1, 0), rgb32.pixel(0, 0));
  }
}

TEST(CopyReplacingBlack, ReplacesOnlyPureBlack) {
  QImage src(5, 1, QImage::Format_RGB32);
  src.setPixel(0, 0, qRgb(0, 0, 0));
  // Three near-blacks, one per channel, catch a comparison that ignores a channel.
  src.setPixel(1, 0, qRgb(1, 0, 0));
  src.setPixel(2, 0, qRgb(0, 1, 0));
  src.setPixel(3, 0, qRgb(0, 0, 1));
  // A black pixel whose unused high byte is not 0xFF is black all the same.
  reinterpret_cast<QRgb*>(src.scanLine(0))[4] = 0x00000000u;
  QImage dst = Filled(7, 2, kMarker);
  const QRgb white = qRgb(255, 255, 255);
  // Source column x lands on column x + 1 of row 1, so the blacks at 0 and 4 turn white at 1 and
  // 5.
  copyReplacingBlack(dst, 1, 1, src, 0, 0, 5, 1, white);
  EXPECT_EQ(dst.pixel(0, 1), kMarker);
  EXPECT_EQ(dst.pixel(1, 1), white);
  EXPECT_EQ(dst.pixel(2, 1), qRgb(1, 0, 0));
  EXPECT_EQ(dst.pixel(3, 1), qRgb(0, 1, 0));
  EXPECT_EQ(dst.pixel(4, 1), qRgb(0, 0, 1));
  EXPECT_EQ(dst.pixel(5, 1), white);
  EXPECT_EQ(dst.pixel(6, 1), kMarker);
  EXPECT_EQ(dst.pixel(1, 0), kMarker);
}

TEST(CopyReplacingBlack, ClipsAsCopyRectDoes) {
  const QImage src = Numbered(6, 5, 3);
  QImage got = Filled(4, 4, kMarker);
  QImage expected = got.copy();
  // Both images clip here: three pixels remain, source columns 3..5 of row 0, landing on columns
  // 0..2 of row 3.
  copyReplacingBlack(got, -1, 2, src, 2, -1, 5, 5, qRgb(255, 255, 255));
  ReferenceCopy(expected, -1, 2, src, 2, -1, 5, 5);
  EXPECT_EQ(got, expected);
}

TEST(DrawImage, PlacesTheWholeSourceClipped) {
  const QImage src = Numbered(8, 8, 4);
  QImage dst = Filled(4, 4, kMarker);
  drawImage(dst, -3, -3, src);
  EXPECT_EQ(dst, src.copy(3, 3, 4, 4));

  QImage corner = Filled(4, 4, kMarker);
  // Just two pixels fit, at columns 2 and 3 of the last row.
  drawImage(corner, 2, 3, Numbered(5, 5, 4));
  EXPECT_EQ(corner.pixel(2, 3), qRgb(1, 1, 4));
  EXPECT_EQ(corner.pixel(3, 3), qRgb(2, 1, 4));
  EXPECT_EQ(corner.pixel(1, 3), kMarker);
  EXPECT_EQ(corner.pixel(2, 2), kMarker);
}

}  // namespace
}  // namespace tavro::util
