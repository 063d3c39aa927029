// The face's scale on screen.
#include "player/logic/face_scale.h"

#include <algorithm>
#include <cmath>

namespace tavro::player {

int defaultFaceScale(qreal devicePixelRatio) { return validFaceScale(qRound(devicePixelRatio)); }

int validFaceScale(int scale) { return std::clamp(scale, kMinFaceScale, kMaxFaceScale); }

int faceZoom(int scale, qreal devicePixelRatio) {
  // A ratio of zero or below counts as 1, which keeps the division below defined.
  if (devicePixelRatio <= 0) devicePixelRatio = 1;
  // Scale 1 at ratio 3 rounds to 0 and is raised to 1.
  return std::max(1, qRound(validFaceScale(scale) / devicePixelRatio));
}

int toFacePixel(int logical, int zoom) {
  // Integer division would turn -1 / 2 into 0, a pixel on the face; floor gives -1.
  return static_cast<int>(std::floor(static_cast<double>(logical) / std::max(1, zoom)));
}

}  // namespace tavro::player
