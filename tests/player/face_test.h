// Shared pieces of the face tests: a skin sheet whose every pixel tells its own
// coordinates, and comparisons of back-buffer rectangles with sheet rectangles.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include "player/logic/face_layout.h"
#include "tests/player/fixture.h"

namespace tavro::testing {

// A 159 x 96 sheet in which pixel (x, y) is (x, y, 77): a face pixel then names the sheet
// pixel it came from, and no pixel is pure black.
inline QImage CoordinateSheet(int width = player::layout::kSheetWidth,
                              int height = player::layout::kSheetHeight) {
  QImage sheet(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) sheet.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, 77));
  }
  return sheet;
}

inline QString Rgb(QRgb c) {
  return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// Whether the w x h rectangle at (dx, dy) of `image` holds the sheet's rectangle at
// (sx, sy); the first differing pixel otherwise.
inline ::testing::AssertionResult HoldsRegion(const QImage& image, int dx, int dy, const QImage& sheet,
                                              int sx, int sy, int w, int h) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const QRgb got = image.pixel(dx + x, dy + y) & 0xFFFFFFu;
      const QRgb want = sheet.pixel(sx + x, sy + y) & 0xFFFFFFu;
      if (got != want) {
        return ::testing::AssertionFailure()
               << "pixel (" << dx + x << ", " << dy + y << ") is " << Rgb(got).toStdString() << ", sheet ("
               << sx + x << ", " << sy + y << ") is " << Rgb(want).toStdString();
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Whether the rectangle shows the sheet's own pixels there (the face background).
inline ::testing::AssertionResult ShowsBackground(const QImage& image, int x, int y, int w, int h,
                                                  const QImage& sheet) {
  return HoldsRegion(image, x, y, sheet, x, y, w, h);
}

// A started window, its tick stopped so that a test alone decides what is painted.
class FaceTest : public PlayerTest {
 protected:
  MainWindow& StartStill(int width = player::layout::kFaceWidth, int height = player::layout::kFaceHeight) {
    MainWindow& w = Start();
    inside(w).tickTimer().stop();
    w.resize(width, height);
    return w;
  }
  // Paints with the coordinate sheet and returns the face.
  const QImage& Paint(MainWindow& w) {
    inside(w).composeFace();
    return inside(w).view().faceBuffer();
  }
};

}  // namespace tavro::testing
