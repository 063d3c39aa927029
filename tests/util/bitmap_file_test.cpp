// Tests of reading skin bitmap files: the bitmaps the reader takes, as Qt decodes them;
// files cut off inside their pixel data or RLE stream; RLE streams that leave the image;
// files that are no bitmap at all. Every fixture is written by the test, byte by byte.
#include "util/bitmap_file.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <vector>

#include "tests/util/qt_print.h"

namespace tavro::util {
namespace {

const QString kNotABitmap = QStringLiteral("El archivo no es un mapa de bits válido");
const QString kCutOff =
    QStringLiteral("El mapa de bits está incompleto: el archivo termina antes que sus píxeles");

constexpr QRgb kColor0 = 0xFF123456u, kColor1 = 0xFFE0C0A0u, kColor2 = 0xFF30F030u;

void Put16(QByteArray& b, int at, std::uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(QByteArray& b, int at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// The header fields a fixture sets; the data offset is right after the colour table
// unless given.
struct Fields {
  int width = 0;
  int height = 0;
  int bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t imageSize = 0;
  int colors = 0;  // colour table entries written (and stored in biClrUsed)
  std::int64_t offset = -1;
};

// A bitmap file with a 40-byte info header: the headers, a colour table of kColor0,
// kColor1, kColor2 and grey after them, then `pixels` as they are.
QByteArray Bitmap(const Fields& f, const QByteArray& pixels) {
  QByteArray b(14 + 40, '\0');
  b[0] = 'B';
  b[1] = 'M';
  const int tableEnd = 14 + 40 + 4 * f.colors;
  const auto offset = static_cast<std::uint32_t>(f.offset >= 0 ? f.offset : tableEnd);
  Put32(b, 2, static_cast<std::uint32_t>(tableEnd + pixels.size()));
  Put32(b, 10, offset);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<std::uint32_t>(f.width));
  Put32(b, 22, static_cast<std::uint32_t>(f.height));
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<std::uint32_t>(f.bits));
  Put32(b, 30, f.compression);
  Put32(b, 34, f.imageSize);
  Put32(b, 46, static_cast<std::uint32_t>(f.colors));
  const QRgb table[] = {kColor0, kColor1, kColor2};
  for (int i = 0; i < f.colors; ++i) {
    const QRgb c = i < 3 ? table[i] : qRgb(i, i, i);
    b += static_cast<char>(qBlue(c));
    b += static_cast<char>(qGreen(c));
    b += static_cast<char>(qRed(c));
    b += '\0';
  }
  return b + pixels;
}

QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray b;
  for (const int v : values) b += static_cast<char>(v);
  return b;
}

// A 3 x 2 picture: each pixel a different colour.
QImage Picture() {
  QImage image(3, 2, QImage::Format_RGB32);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) image.setPixel(x, y, qRgb(40 * x + 10, 100 * y + 20, 7 * x + 3 * y));
  }
  return image;
}

// Picture()'s rows as 24-bit pixels, bottom-up (or top-down), each padded to 32 bits.
QByteArray Rows24(bool topDown = false) {
  const QImage p = Picture();
  QByteArray b;
  for (int k = 0; k < p.height(); ++k) {
    const int y = topDown ? k : p.height() - 1 - k;
    for (int x = 0; x < p.width(); ++x) {
      const QRgb c = p.pixel(x, y);
      b += static_cast<char>(qBlue(c));
      b += static_cast<char>(qGreen(c));
      b += static_cast<char>(qRed(c));
    }
    b += QByteArray(3, '\0');  // 9 bytes padded to 12
  }
  return b;
}

// An image of the colour-table colours, from rows of indices given top row first.
QImage Indexed(const std::vector<std::vector<int>>& rows) {
  const QRgb table[] = {kColor0, kColor1, kColor2};
  QImage image(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()), QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, table[rows[y][x]]);
  }
  return image;
}

class BitmapFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  QString Write(const QByteArray& bytes, const QString& name = QStringLiteral("piel.bmp")) const {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
  }

  QTemporaryDir dir_;
};

// Bitmaps the reader takes give the image Qt decodes, in RGB32.
TEST_F(BitmapFileTest, CompleteBitmapsAreRead) {
  struct Case {
    const char* what;
    QByteArray file;
    QImage expected;
  };
  const QImage twoByTwo = Indexed({{1, 0}, {2, 1}});
  const Case cases[] = {
      {"24 bits, bottom-up", Bitmap({.width = 3, .height = 2}, Rows24()), Picture()},
      {"24 bits, top-down", Bitmap({.width = 3, .height = -2}, Rows24(true)), Picture()},
      {"pixels at an offset past the headers",
       Bitmap({.width = 3, .height = 2, .offset = 14 + 40 + 6}, QByteArray(6, '\x7F') + Rows24()), Picture()},
      {"8 bits", Bitmap({.width = 2, .height = 2, .bits = 8, .colors = 3}, Bytes({2, 1, 0, 0, 1, 0, 0, 0})),
       twoByTwo},
      {"4 bits",
       Bitmap({.width = 2, .height = 2, .bits = 4, .colors = 3}, Bytes({0x21, 0, 0, 0, 0x10, 0, 0, 0})),
       twoByTwo},
      {"1 bit",
       Bitmap({.width = 2, .height = 2, .bits = 1, .colors = 2}, Bytes({0x40, 0, 0, 0, 0x80, 0, 0, 0})),
       Indexed({{1, 0}, {0, 1}})},
      {"RLE8",
       Bitmap({.width = 2, .height = 2, .bits = 8, .compression = 1, .colors = 3},
              Bytes({1, 2, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1})),
       twoByTwo},
      {"RLE8 in absolute mode",
       Bitmap({.width = 3, .height = 1, .bits = 8, .compression = 1, .colors = 3},
              Bytes({0, 3, 2, 1, 2, 0, 0, 1})),
       Indexed({{2, 1, 2}})},
      {"RLE4",
       Bitmap({.width = 2, .height = 2, .bits = 4, .compression = 2, .colors = 3},
              Bytes({2, 0x21, 0, 0, 2, 0x10, 0, 1})),
       twoByTwo},
      {"RLE4 in absolute mode",
       Bitmap({.width = 3, .height = 1, .bits = 4, .compression = 2, .colors = 3},
              Bytes({0, 3, 0x21, 0x20, 0, 1})),
       Indexed({{2, 1, 2}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BitmapFile read = readBitmapFile(Write(c.file));
    EXPECT_EQ(read.error, QString());
    EXPECT_EQ(read.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(read.image, c.expected);
  }
}

// Refused, with the message the loader shows: files cut off inside their pixel data,
// RLE streams that end early or leave the image, and whatever is no bitmap at all.
TEST_F(BitmapFileTest, BrokenBitmapsAreRefused) {
  const QByteArray rows = Rows24();
  const QByteArray rle = Bytes({1, 2, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1});
  const Fields rle8{.width = 2, .height = 2, .bits = 8, .compression = 1, .colors = 3};
  QBuffer png;
  png.open(QIODevice::WriteOnly);
  QImageWriter(&png, "png").write(Picture());
  struct Case {
    const char* what;
    QByteArray file;
    QString error;
  };
  const Case cases[] = {
      {"24 bits, one byte short", Bitmap({.width = 3, .height = 2}, rows.chopped(1)), kCutOff},
      {"24 bits, one byte of pixels", Bitmap({.width = 3, .height = 2}, rows.left(1)), kCutOff},
      {"24 bits, no pixels", Bitmap({.width = 3, .height = 2}, QByteArray()), kCutOff},
      {"24 bits, last row without its padding", Bitmap({.width = 3, .height = 2}, rows.chopped(3)), kCutOff},
      {"pixels announced past the end", Bitmap({.width = 3, .height = 2, .offset = 14 + 40 + 4}, rows), kCutOff},
      {"8 bits, one byte short", Bitmap({.width = 2, .height = 2, .bits = 8, .colors = 3}, QByteArray(7, '\1')),
       kCutOff},
      {"4 bits, one row", Bitmap({.width = 9, .height = 2, .bits = 4, .colors = 3}, QByteArray(8, '\1')), kCutOff},
      {"1 bit, one row", Bitmap({.width = 33, .height = 2, .bits = 1, .colors = 2}, QByteArray(8, '\1')), kCutOff},
      {"32 bits with bit fields, cut",
       Bitmap({.width = 2, .height = 2, .bits = 32, .compression = 3},
              Bytes({0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0}) + QByteArray(15, '\1')),
       kCutOff},
      {"RLE8 cut before its end mark", Bitmap(rle8, rle.chopped(2)), kCutOff},
      {"RLE8 cut inside a command", Bitmap(rle8, rle.chopped(1)), kCutOff},
      {"RLE8 cut after its first run", Bitmap(rle8, rle.left(2)), kCutOff},
      {"RLE8 cut inside an absolute run",
       Bitmap({.width = 8, .height = 1, .bits = 8, .compression = 1, .colors = 3}, Bytes({0, 8, 1, 2, 1})), kCutOff},
      {"RLE8 shorter than its header's size",
       Bitmap({.width = 2, .height = 2, .bits = 8, .compression = 1, .imageSize = 40, .colors = 3}, rle), kCutOff},
      {"RLE8 run past the line's end", Bitmap(rle8, Bytes({3, 1, 0, 0, 0, 1})), kCutOff},
      {"RLE8 absolute run past the line's end", Bitmap(rle8, Bytes({0, 3, 1, 1, 1, 0, 0, 1})), kCutOff},
      {"RLE8 move out of the image", Bitmap(rle8, Bytes({0, 2, 0, 2, 0, 1})), kCutOff},
      {"RLE4 cut before its end mark",
       Bitmap({.width = 2, .height = 2, .bits = 4, .compression = 2, .colors = 3}, Bytes({2, 0x21, 0, 0})), kCutOff},
      {"RLE4 cut inside an absolute run",
       Bitmap({.width = 8, .height = 1, .bits = 4, .compression = 2, .colors = 3}, Bytes({0, 8, 0x12, 0x12})),
       kCutOff},
      {"a PNG named .bmp", png.data(), kNotABitmap},
      {"text", QByteArray("not a picture\n"), kNotABitmap},
      {"empty", QByteArray(), kNotABitmap},
      {"headers only", Bitmap({.width = 3, .height = 2}, QByteArray()).left(20), kNotABitmap},
      {"unknown info header", [] {
         QByteArray b = Bitmap({.width = 3, .height = 2}, Rows24());
         Put32(b, 14, 41);
         return b;
       }(),
       kNotABitmap},
      {"unknown compression", Bitmap({.width = 3, .height = 2, .compression = 5}, rows), kNotABitmap},
      {"RLE8 on a 4-bit bitmap", Bitmap({.width = 2, .height = 2, .bits = 4, .compression = 1, .colors = 3}, rle),
       kNotABitmap},
      {"zero width", Bitmap({.width = 0, .height = 2}, rows), kNotABitmap},
      {"colour table cut", Bitmap({.width = 2, .height = 2, .bits = 8, .colors = 3}, QByteArray()).chopped(2),
       kNotABitmap},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BitmapFile read = readBitmapFile(Write(c.file));
    EXPECT_EQ(read.error, c.error);
    EXPECT_TRUE(read.image.isNull());
  }
}

// Pixels an RLE stream skips (a move, a line ended early, the bitmap ended early) are
// colour 0, never what the image's memory held: it is filled with a pattern first.
TEST_F(BitmapFileTest, PixelsAnRleStreamSkipsAreColourZero) {
  // Large enough to be allocated afresh rather than from a cache of small blocks.
  constexpr int kWidth = 64, kHeight = 20;
  std::vector<std::vector<int>> expected(kHeight, std::vector<int>(kWidth, 0));
  const auto lit = [&](int x, int y, int n, int color) {
    for (int i = 0; i < n; ++i) expected[kHeight - 1 - y][x + i] = color;
  };
  // Bottom row: two pixels, a move 3 right, one pixel, line end. Then a move to column
  // 10 of the seventh row, four pixels, and the bitmap's end.
  const QByteArray stream = Bytes({2, 1, 0, 2, 3, 0, 1, 2, 0, 0, 0, 2, 10, 5, 4, 1, 0, 1});
  lit(0, 0, 2, 1);
  lit(5, 0, 1, 2);
  lit(10, 6, 4, 1);
  const QByteArray file =
      Bitmap({.width = kWidth, .height = kHeight, .bits = 8, .compression = 1, .colors = 3}, stream);
  const QString path = Write(file);

  mallopt(M_PERTURB, 0x5A);
  const BitmapFile read = readBitmapFile(path);
  mallopt(M_PERTURB, 0);
  EXPECT_EQ(read.error, QString());
  EXPECT_EQ(read.image, Indexed(expected));
}

// A picture far larger than any skin is refused by its header alone, with a message of
// its own, before its pixels are decoded (and allocated): a 16384 x 16384 RLE bitmap of
// about a kilobyte would otherwise ask for a gigabyte. Up to the bound it is read.
TEST_F(BitmapFileTest, PicturesLargerThanASkinAreRefused) {
  const auto rle8 = [](int width, int height) {
    QByteArray stream;
    for (int i = 0; i < 512; ++i) stream += Bytes({2, 1});  // a few runs, then the end mark
    return Bitmap({.width = width, .height = height, .bits = 8, .compression = 1, .colors = 3},
                  stream + Bytes({0, 1}));
  };
  const QString tooLarge = QStringLiteral(
      "El mapa de bits es demasiado grande para una piel: %1 x %2 píxeles (como mucho 4096 x 4096)");
  struct Case {
    int width, height;
    bool read;
  } cases[] = {{16384, 16384, false}, {4097, 1, false}, {1, -4097, false}, {4096, 2, true}, {4096, -1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const QByteArray file = rle8(c.width, c.height);
    EXPECT_LT(file.size(), 1200);
    const BitmapFile read = readBitmapFile(Write(file));
    if (c.read) {
      EXPECT_EQ(read.error, QString());
      EXPECT_EQ(read.image.size(), QSize(c.width, std::abs(c.height)));
    } else {
      EXPECT_EQ(read.error, tooLarge.arg(c.width).arg(std::abs(c.height)));
      EXPECT_TRUE(read.image.isNull());
    }
  }
}

// The bitmaps the program itself writes are read back as written.
TEST_F(BitmapFileTest, BitmapsWrittenByQtRoundTrip) {
  QImage image(159, 96, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x, y * 2, (x * y) & 0xFF));
  }
  const QString path = dir_.filePath(QStringLiteral("TAVRO_SKIN.BMP"));
  ASSERT_TRUE(QImageWriter(path, "bmp").write(image.convertToFormat(QImage::Format_RGB888)));
  const BitmapFile read = readBitmapFile(path);
  EXPECT_EQ(read.error, QString());
  EXPECT_EQ(read.image, image);
}

// What is not a file: a missing one cannot be opened; a folder, a pipe and a device are
// no bitmaps, and are refused at once.
TEST_F(BitmapFileTest, WhatIsNoFileIsRefused) {
  const QString missing = dir_.filePath(QStringLiteral("nada.bmp"));
  EXPECT_EQ(readBitmapFile(missing).error, QStringLiteral("No se puede abrir el archivo %1").arg(missing));

  const QString pipe = dir_.filePath(QStringLiteral("pipe.bmp"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
  const QString device = dir_.filePath(QStringLiteral("zero.bmp"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
  for (const QString& path : {dir_.path(), pipe, device}) {
    SCOPED_TRACE(path.toStdString());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(readBitmapFile(path).error, kNotABitmap);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  }
}

}  // namespace
}  // namespace tavro::util
