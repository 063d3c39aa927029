// Bitmap helpers: clipped same-size rectangle copies between RGB32 images, with or
// without pure black replaced by a brush colour. They run at every meter and face paint,
// so they copy scanlines directly and never open a painter.
#include "util/bitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tavro::util {

namespace {

// A copy rectangle after clipping to both images: w x h pixels from (sx, sy) to (dx, dy).
struct Span {
  int sx, sy, dx, dy, w, h;
};

// Clips the rectangle to the source and the destination; false when nothing is left.
// 64-bit arithmetic, so that extreme coordinates cannot overflow.
bool clipToBoth(const QImage& dst, int dx, int dy, const QImage& src, int sx, int sy, int w, int h,
                Span& out) {
  std::int64_t x0 = sx, y0 = sy, x1 = std::int64_t{sx} + w, y1 = std::int64_t{sy} + h;
  // Into the source.
  x0 = std::max<std::int64_t>(x0, 0);
  y0 = std::max<std::int64_t>(y0, 0);
  x1 = std::min<std::int64_t>(x1, src.width());
  y1 = std::min<std::int64_t>(y1, src.height());
  // Into the destination, in source coordinates.
  const std::int64_t offX = std::int64_t{dx} - sx, offY = std::int64_t{dy} - sy;
  x0 = std::max<std::int64_t>(x0, -offX);
  y0 = std::max<std::int64_t>(y0, -offY);
  x1 = std::min<std::int64_t>(x1, dst.width() - offX);
  y1 = std::min<std::int64_t>(y1, dst.height() - offY);
  if (x1 <= x0 || y1 <= y0) return false;
  out = {static_cast<int>(x0),        static_cast<int>(y0),      static_cast<int>(x0 + offX),
         static_cast<int>(y0 + offY), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
  return true;
}

// The destination in RGB32; an image of another format is converted once.
void makeRgb32(QImage& image) {
  if (image.format() != QImage::Format_RGB32) image.convertTo(QImage::Format_RGB32);
}

// Copies the clipped span row by row through `copyRow(dstRow, srcRow, pixels, backward)`.
// Within one image, rows are walked bottom-up when the copy moves pixels down, and a row
// is walked right to left (`backward`) when it moves pixels right along the same row, so
// overlapping pixels are read before they are overwritten.
template <typename CopyRow>
void copySpan(QImage& dst, int dx, int dy, const QImage& srcAny, int sx, int sy, int w, int h,
              CopyRow copyRow) {
  if (dst.isNull() || srcAny.isNull()) return;
  const bool same = &dst == &srcAny;
  makeRgb32(dst);
  const QImage converted = same || srcAny.format() == QImage::Format_RGB32
                               ? QImage()
                               : srcAny.convertToFormat(QImage::Format_RGB32);
  const QImage& src = converted.isNull() ? (same ? dst : srcAny) : converted;
  Span s{};
  if (!clipToBoth(dst, dx, dy, src, sx, sy, w, h, s)) return;
  // The destination's pointer first: writing may detach it from data the source shares.
  uchar* dstBits = dst.bits();
  const uchar* srcBits = src.constBits();
  const qsizetype dstStride = dst.bytesPerLine(), srcStride = src.bytesPerLine();
  const bool upward = same && s.dy > s.sy;
  const bool backward = same && s.dy == s.sy && s.dx > s.sx;
  for (int k = 0; k < s.h; ++k) {
    const int row = upward ? s.h - 1 - k : k;
    auto* d = reinterpret_cast<QRgb*>(dstBits + (s.dy + row) * dstStride) + s.dx;
    const auto* p = reinterpret_cast<const QRgb*>(srcBits + (s.sy + row) * srcStride) + s.sx;
    copyRow(d, p, s.w, backward);
  }
}

}  // namespace

void copyRect(QImage& dst, int dx, int dy, const QImage& src, int sx, int sy, int w, int h) {
  // Whole images of one size and layout (a buffer made a copy of another) in one block.
  if (dx == 0 && dy == 0 && sx == 0 && sy == 0 && &dst != &src && !dst.isNull() && w >= src.width() &&
      h >= src.height() && dst.size() == src.size() && dst.format() == QImage::Format_RGB32 &&
      src.format() == QImage::Format_RGB32 && dst.bytesPerLine() == src.bytesPerLine()) {
    uchar* d = dst.bits();
    std::memcpy(d, src.constBits(), static_cast<std::size_t>(src.sizeInBytes()));
    return;
  }
  copySpan(dst, dx, dy, src, sx, sy, w, h, [](QRgb* d, const QRgb* p, int n, bool) {
    std::memmove(d, p, static_cast<std::size_t>(n) * sizeof(QRgb));
  });
}

void copyReplacingBlack(QImage& dst, int dx, int dy, const QImage& src, int sx, int sy, int w, int h,
                        QRgb brush) {
  const QRgb fill = brush | 0xFF000000u;
  const auto pick = [fill](QRgb c) { return (c & 0x00FFFFFFu) == 0 ? fill : c; };
  copySpan(dst, dx, dy, src, sx, sy, w, h, [pick](QRgb* d, const QRgb* p, int n, bool backward) {
    if (backward) {
      for (int i = n - 1; i >= 0; --i) d[i] = pick(p[i]);
    } else {
      for (int i = 0; i < n; ++i) d[i] = pick(p[i]);
    }
  });
}

void drawImage(QImage& dst, int dx, int dy, const QImage& src) {
  copyRect(dst, dx, dy, src, 0, 0, src.width(), src.height());
}

}  // namespace tavro::util
