// Reading a skin bitmap: the file's headers (BITMAPFILEHEADER and the info header that
// follows it) are read here and the pixel data they announce is checked against the
// file's length; only then does Qt's bitmap reader decode it. Qt's reader takes any file
// with one byte of pixel data and leaves the rest of the image as it was allocated, and
// it leaves the pixels an RLE stream skips the same way; both are closed here.
#include "util/bitmap_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace tavro::util {

namespace {

constexpr qint64 kFileHeaderSize = 14;  // "BM", file size, two reserved words, data offset
// The info headers the reader knows, by their size: the old 16-bit one, Windows 3, OS/2 2,
// Windows 4 and 5.
constexpr quint32 kCoreHeader = 12, kInfoHeader = 40, kOs2Header = 64, kV4Header = 108, kV5Header = 124;
// Compressions: none, run lengths of bytes, run lengths of nibbles, colour masks.
enum : quint32 { kUncompressed = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };
// A skin sheet is laid out for 159 x 96 pixels; a picture many times that on either side
// is no skin, and decoding it would take memory a skin never needs (a small RLE file can
// announce a gigabyte's worth of pixels).
constexpr qint64 kMaxSkinSide = 4096;

const QString kNotABitmap = QStringLiteral("El archivo no es un mapa de bits válido");
const QString kCutOff =
    QStringLiteral("El mapa de bits está incompleto: el archivo termina antes que sus píxeles");

quint32 le16(const uchar* p) { return p[0] | quint32{p[1]} << 8; }
quint32 le32(const uchar* p) { return le16(p) | le16(p + 2) << 16; }

// The fields of the headers that say where the pixels are and how many bytes they take.
struct Header {
  qint64 pixelOffset = 0;  // bfOffBits: where the pixel data starts
  quint32 infoSize = 0;    // biSize
  qint64 width = 0;        // biWidth
  qint64 height = 0;       // biHeight: positive for rows stored bottom-up
  quint32 bitCount = 0;    // biBitCount
  quint32 compression = kUncompressed;
  qint64 imageSize = 0;  // biSizeImage: the bytes of compressed pixel data, may be 0
  qint64 dataStart = 0;  // where the reader starts reading pixels: past the colour table
};

// Reads and checks the headers: nothing unless they are those of a bitmap the reader
// decodes, with all their masks and colours in the file.
std::optional<Header> readHeader(const uchar* data, qint64 size) {
  if (size < kFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M') return std::nullopt;
  Header h;
  h.pixelOffset = le32(data + 10);
  h.infoSize = le32(data + kFileHeaderSize);
  const uchar* info = data + kFileHeaderSize;
  quint32 planes = 0, colorsUsed = 0;
  if (h.infoSize == kCoreHeader) {
    if (size < kFileHeaderSize + kCoreHeader) return std::nullopt;
    h.width = static_cast<qint16>(le16(info + 4));
    h.height = static_cast<qint16>(le16(info + 6));
    planes = le16(info + 8);
    h.bitCount = le16(info + 10);
  } else if (h.infoSize == kInfoHeader || h.infoSize == kOs2Header || h.infoSize == kV4Header ||
             h.infoSize == kV5Header) {
    if (size < kFileHeaderSize + h.infoSize) return std::nullopt;
    h.width = static_cast<qint32>(le32(info + 4));
    h.height = static_cast<qint32>(le32(info + 8));
    planes = le16(info + 12);
    h.bitCount = le16(info + 14);
    h.compression = le32(info + 16);
    h.imageSize = le32(info + 20);
    colorsUsed = le32(info + 32);
  } else {
    return std::nullopt;
  }

  const quint32 bits = h.bitCount;
  const bool knownDepth = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  const bool knownCompression = h.compression == kUncompressed || (h.compression == kRle4 && bits == 4) ||
                                (h.compression == kRle8 && bits == 8) ||
                                (h.compression == kBitFields && (bits == 16 || bits == 32));
  if (planes != 1 || !knownDepth || !knownCompression) return std::nullopt;
  if (h.width <= 0 || h.height == 0) return std::nullopt;

  // After the info header: three colour masks where an older header asks for bit fields,
  // then the colour table of a bitmap of 8 bits or fewer.
  qint64 tableEnd = kFileHeaderSize + h.infoSize;
  if (h.compression == kBitFields && h.infoSize < kV4Header) tableEnd += 12;
  if (bits <= 8) {
    const qint64 colors = colorsUsed != 0 ? colorsUsed : qint64{1} << bits;
    if (colors > 256) return std::nullopt;
    tableEnd += colors * (h.infoSize == kCoreHeader ? 3 : 4);
  }
  if (tableEnd > size) return std::nullopt;
  // An offset that points into the headers is not followed, as the reader does not.
  h.dataStart = std::max(h.pixelOffset, tableEnd);
  return h;
}

// Walks an RLE8 (`nibbles` false) or RLE4 stream in [p, end) for a width x height image,
// calling `run(x, y, n)` for every n pixels it writes from column x of row y, rows
// counted in the stream's order. False when the stream ends (or a command is cut) before
// its end-of-bitmap mark or its last line's end, or when a run or a move leaves the image.
// Pixels are written in raster order: moves only go right and down.
template <typename Run>
bool walkRle(const uchar* p, const uchar* end, bool nibbles, qint64 width, qint64 height, Run run) {
  qint64 x = 0, y = 0;
  while (y < height) {
    if (end - p < 2) return false;
    const quint32 count = p[0], code = p[1];
    p += 2;
    if (count > 0) {  // `count` pixels of one byte (or of two alternating nibbles)
      if (x + count > width) return false;
      run(x, y, count);
      x += count;
    } else if (code == 0) {  // end of line
      x = 0;
      ++y;
    } else if (code == 1) {  // end of bitmap
      return true;
    } else if (code == 2) {  // move right and down
      if (end - p < 2) return false;
      x += p[0];
      y += p[1];
      p += 2;
      if (x > width || y >= height) return false;
    } else {  // `code` pixels stored as they are, padded to whole 16-bit words
      const qint64 bytes = nibbles ? (code + 1) / 2 : code;
      const qint64 padded = bytes + (bytes & 1);
      if (x + code > width || end - p < padded) return false;
      run(x, y, code);
      x += code;
      p += padded;
    }
  }
  return true;
}

// Sets every pixel the RLE stream does not write to colour 0. `image` is the reader's
// 8-bit indexed image, one byte per pixel whatever the stream's depth.
void clearSkippedPixels(QImage& image, const Header& h, const uchar* begin, const uchar* end) {
  const qint64 width = h.width, height = std::abs(h.height);
  // Stream rows run bottom-up; the reader turns a top-down bitmap's rows over.
  const auto rowOf = [&](qint64 y) { return static_cast<int>(h.height > 0 ? height - 1 - y : y); };
  qint64 next = 0;  // the first pixel, in the stream's raster order, not yet accounted for
  const auto clearUpTo = [&](qint64 until) {
    while (next < until) {
      const qint64 y = next / width, x = next % width;
      const qint64 n = std::min(width - x, until - next);
      std::memset(image.scanLine(rowOf(y)) + x, 0, static_cast<std::size_t>(n));
      next += n;
    }
  };
  walkRle(begin, end, h.compression == kRle4, width, height, [&](qint64 x, qint64 y, qint64 n) {
    clearUpTo(y * width + x);
    next = y * width + x + n;
  });
  clearUpTo(width * height);
}

BitmapFile refused(const QString& message) { return BitmapFile{QImage(), message}; }

}  // namespace

BitmapFile readBitmapFile(const QString& path) {
  const QString cannotOpen =
      QStringLiteral("No se puede abrir el archivo %1").arg(QDir::toNativeSeparators(path));
  const QFileInfo info(path);
  if (!info.exists()) return refused(cannotOpen);
  // Not a device, a pipe or a folder: none of them is read.
  if (!info.isFile()) return refused(kNotABitmap);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return refused(cannotOpen);
  const qint64 size = file.size();
  // Mapped rather than read, so that a large file costs no memory; read where the file
  // system cannot map.
  QByteArray bytes;
  const uchar* data = size > 0 ? file.map(0, size) : nullptr;
  qint64 length = size;
  if (data == nullptr) {
    bytes = file.readAll();
    data = reinterpret_cast<const uchar*>(bytes.constData());
    length = bytes.size();
  }

  const std::optional<Header> header = readHeader(data, length);
  if (!header) return refused(kNotABitmap);
  const Header& h = *header;
  const qint64 rows = std::abs(h.height);
  // Before anything is decoded, and so allocated.
  if (h.width > kMaxSkinSide || rows > kMaxSkinSide) {
    return refused(QStringLiteral("El mapa de bits es demasiado grande para una piel: %1 x %2 píxeles (como "
                                  "mucho %3 x %3)")
                       .arg(h.width)
                       .arg(rows)
                       .arg(kMaxSkinSide));
  }
  const uchar* pixels = data + std::min(h.dataStart, length);
  const uchar* end = data + length;
  const bool rle = h.compression == kRle4 || h.compression == kRle8;
  if (rle) {
    if ((h.imageSize > 0 && h.dataStart + h.imageSize > length) ||
        !walkRle(pixels, end, h.compression == kRle4, h.width, rows, [](qint64, qint64, qint64) {})) {
      return refused(kCutOff);
    }
  } else {
    // Every row, the last one too, is read whole: its pixels padded to 32 bits.
    const qint64 stride = (h.width * h.bitCount + 31) / 32 * 4;
    if (h.dataStart + stride * rows > length) return refused(kCutOff);
  }

  // Decoded from the same bytes that were checked; as a bitmap whatever the name says.
  const QByteArray view = QByteArray::fromRawData(reinterpret_cast<const char*>(data), length);
  QBuffer buffer;
  buffer.setData(view);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "bmp");
  reader.setAutoDetectImageFormat(false);
  QImage image = reader.read();
  // Also what the reader's allocation limit refuses.
  if (image.isNull()) return refused(kNotABitmap);
  if (rle && image.format() == QImage::Format_Indexed8) clearSkippedPixels(image, h, pixels, end);
  return BitmapFile{image.convertToFormat(QImage::Format_RGB32), QString()};
}

}  // namespace tavro::util
