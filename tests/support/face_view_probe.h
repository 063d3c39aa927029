// The tests' window into the face view: its buffers and meter images, which a case reads
// pixel by pixel and draws into to see what the next composition does. Only tests include
// this header.
#pragma once

#include "player/face_view.h"

namespace tavro::testing {

class FaceViewProbe {
 public:
  explicit FaceViewProbe(player::FaceView& view) : v_(view) {}

  QImage& faceBuffer() const { return v_.face_; }
  QImage& meterBuffer() const { return v_.meter_; }
  QImage& litMeter() const { return v_.lit_; }
  QImage& unlitMeter() const { return v_.unlit_; }

 private:
  player::FaceView& v_;
};

}  // namespace tavro::testing
