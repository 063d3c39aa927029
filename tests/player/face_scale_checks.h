// What the tests of the face's scale share: whether the window on screen is the face and
// its meter drawn as exact squares of `block` device pixels a face pixel, as Qt paints
// it (a grab) or as the window's backing store holds it (a fractional desktop scale,
// where the face stands at the window's bottom-right past a sliver of a pixel or two).
#pragma once

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QImage>
#include <QPixmap>

#include "player/logic/face_layout.h"
#include "player/main_window.h"
#include "tests/support/main_window_probe.h"

namespace tavro::testing {

// Both checks walk the window's device pixels, map each back to a face pixel by integer division,
// and compare its colour with the meter buffer inside kMeter and the face buffer elsewhere,
// stopping at the first mismatch. The first has the widget painted afresh through grab() and needs
// whole blocks from the top-left corner; the second reads what the backing store already holds and
// measures from the bottom-right.
inline ::testing::AssertionResult ShowsTheFaceInBlocks(MainWindow& w, int block) {
  const QImage shown = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage& face = inside(w).view().faceBuffer();
  const QImage& meter = inside(w).view().meterBuffer();
  const player::layout::Rect m = player::layout::kMeter;
  // The width bound also keeps fx inside the face buffer for the reads below.
  if (shown.width() % block != 0 || shown.height() % block != 0 || shown.width() / block > face.width())
    return ::testing::AssertionFailure() << "the window is " << shown.width() << " x " << shown.height()
                                         << " device pixels, not whole blocks of " << block;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      const int fx = x / block;
      const int fy = y / block;
      const bool inMeter = m.contains(fx, fy);
      // An expanded window has rows past the buffer's last one; the modulo keeps this read in
      // range, and the value is dropped below. The mask removes alpha, so only colour counts.
      const QRgb want =
          (inMeter ? meter.pixel(fx - m.x, fy - m.y) : face.pixel(fx, fy % face.height())) & 0xFFFFFFu;
      const QRgb got = shown.pixel(x, y) & 0xFFFFFFu;
      if (fy >= face.height() && !inMeter) continue;  // below the face: the window's own colour
      if (got != want) {
        return ::testing::AssertionFailure()
               << "device pixel (" << x << ", " << y << ") is " << std::hex << got << ", face pixel (" << fx
               << ", " << fy << ") of the " << (inMeter ? "meter" : "face") << " is " << want;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult StoresTheFaceInBlocks(MainWindow& w, int block) {
  QBackingStore* store = w.backingStore();
  QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
  // The cast below is unchecked, so the device type must be established first.
  if (device == nullptr || device->devType() != QInternal::Image)
    return ::testing::AssertionFailure() << "the window has no backing store image";
  // A reference to the store's own image: nothing here repaints, so the window must have been
  // painted beforehand.
  const QImage& shown = *static_cast<QImage*>(device);
  const QImage& face = inside(w).view().faceBuffer();
  const QImage& meter = inside(w).view().meterBuffer();
  const player::layout::Rect m = player::layout::kMeter;
  // The widest face that fits in whole blocks is assumed: 66 pixels at block 2 hold 33, too few
  // for the full face, so the compact 32 is taken.
  const int faceWidth = shown.width() / block >= player::layout::kFaceWidth ? player::layout::kFaceWidth
                                                                            : player::layout::kCompactWidth;
  const int faceHeight = shown.height() / block >= player::layout::kExpandedHeight
                             ? player::layout::kExpandedHeight
                             : player::layout::kFaceHeight;
  // What the blocks leave over, at the left and top: 66 - 32 * 2 = 2.
  const QPoint lead(shown.width() - faceWidth * block, shown.height() - faceHeight * block);
  // Negative means the window is smaller than the smallest face; above 3, that it matches neither
  // size.
  if (lead.x() < 0 || lead.x() > 3 || lead.y() < 0 || lead.y() > 3)
    return ::testing::AssertionFailure()
           << "the window's " << shown.width() << " x " << shown.height() << " device pixels are no face of "
           << faceWidth << " x " << faceHeight << " in blocks of " << block;
  // Only the face's own rows are compared, even when expanded.
  for (int y = lead.y(); y < lead.y() + player::layout::kFaceHeight * block; ++y) {
    for (int x = lead.x(); x < shown.width(); ++x) {
      // With a lead of 2 and block 2, x = 2 and 3 give column 0, and x = 65 gives 31.
      const int fx = (x - lead.x()) / block;
      const int fy = (y - lead.y()) / block;
      const bool inMeter = m.contains(fx, fy);
      const QRgb want = (inMeter ? meter.pixel(fx - m.x, fy - m.y) : face.pixel(fx, fy)) & 0xFFFFFFu;
      const QRgb got = shown.pixel(x, y) & 0xFFFFFFu;
      if (got != want) {
        return ::testing::AssertionFailure()
               << "device pixel (" << x << ", " << y << ") is " << std::hex << got << ", face pixel ("
               << std::dec << fx << ", " << fy << ") of the " << (inMeter ? "meter" : "face") << " is "
               << std::hex << want;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace tavro::testing
