// The face's scale on screen.
#include "player/logic/face_scale.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tavro::player {

namespace {

qreal validRatio(qreal ratio) { return ratio > 0 ? ratio : 1; }

// The logical value whose device value is `device`, if there is one.
std::optional<int> logicalOf(int device, qreal ratio) {
  const int guess = static_cast<int>(std::floor(device / ratio));
  for (int logical = guess - 1; logical <= guess + 1; ++logical) {
    if (toDevice(logical, ratio) == device) return logical;
  }
  return std::nullopt;
}

}  // namespace

int defaultFaceScale(qreal devicePixelRatio) { return validFaceScale(qRound(devicePixelRatio)); }

int validFaceScale(int scale) { return std::clamp(scale, kMinFaceScale, kMaxFaceScale); }

bool wholeRatio(qreal devicePixelRatio) {
  const qreal ratio = validRatio(devicePixelRatio);
  return std::abs(ratio - std::round(ratio)) < 1e-6;
}

int faceZoom(int scale, qreal devicePixelRatio) {
  const qreal ratio = validRatio(devicePixelRatio);
  if (!wholeRatio(ratio))
    return std::max(1, static_cast<int>(std::ceil(faceBlock(scale, ratio) / ratio - 1e-9)));
  return std::max(1, qRound(validFaceScale(scale) / ratio));
}

int faceBlock(int scale, qreal devicePixelRatio) {
  const qreal ratio = validRatio(devicePixelRatio);
  if (wholeRatio(ratio)) return faceZoom(scale, ratio) * qRound(ratio);
  return std::max({validFaceScale(scale), static_cast<int>(std::floor(ratio)), 1});
}

int toFacePixel(int logical, int zoom) {
  // Integer division would turn -1 / 2 into 0, a pixel on the face; floor gives -1.
  return static_cast<int>(std::floor(static_cast<double>(logical) / std::max(1, zoom)));
}

int toDevice(int logical, qreal devicePixelRatio) { return qRound(logical * validRatio(devicePixelRatio)); }

WindowSpan spanEndingAt(int length, int end, qreal devicePixelRatio, int edge) {
  const qreal ratio = validRatio(devicePixelRatio);
  // The least sliver that both a logical size and a logical position give exactly (and
  // one on the edge, where there is one); a period of the rounding is at most a few
  // device pixels.
  for (const bool onEdge : {true, false}) {
    for (int lead = 0; lead <= 8; ++lead) {
      const std::optional<int> size = logicalOf(length + lead, ratio);
      const std::optional<int> position = logicalOf(end - length - lead, ratio);
      if (size && position && (!onEdge || logicalOf(edge - length - lead, ratio)))
        return {*position, *size, lead};
    }
  }
  // Not on Qt's rounding (a ratio such as 1.33): the window covers the face and stands at
  // or before `end`.
  int size = static_cast<int>(std::ceil(length / ratio));
  while (toDevice(size, ratio) < length) ++size;
  int position = static_cast<int>(std::floor((end - toDevice(size, ratio)) / ratio)) + 1;
  while (toDevice(position, ratio) + toDevice(size, ratio) > end) --position;
  return {position, size, toDevice(size, ratio) - length};
}

int baseSizeFor(int logicalSize, qreal devicePixelRatio) {
  const int step = std::max(1, toDevice(1, devicePixelRatio));
  const int size = toDevice(logicalSize, devicePixelRatio);
  for (int base = 0; base < 2 * step + 2; ++base) {
    if ((size - toDevice(base, devicePixelRatio)) % step == 0) return base;
  }
  return 0;
}

}  // namespace tavro::player
