// What the tests of the face's scale share: whether the window on screen is the face and
// its meter drawn as exact squares of `block` device pixels a face pixel.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "player/logic/face_layout.h"
#include "player/main_window.h"
#include "tests/support/main_window_probe.h"

namespace tavro::testing {

inline ::testing::AssertionResult ShowsTheFaceInBlocks(MainWindow& w, int block) {
  const QImage shown = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage& face = inside(w).view().faceBuffer();
  const QImage& meter = inside(w).view().meterBuffer();
  const player::layout::Rect m = player::layout::kMeter;
  if (shown.width() % block != 0 || shown.height() % block != 0 || shown.width() / block > face.width())
    return ::testing::AssertionFailure() << "the window is " << shown.width() << " x " << shown.height()
                                         << " device pixels, not whole blocks of " << block;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      const int fx = x / block;
      const int fy = y / block;
      const bool inMeter = m.contains(fx, fy);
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

}  // namespace tavro::testing
