// The arithmetic of the face and the refresh tick (see face_logic.h).
#include "player/logic/face_logic.h"

#include "player/logic/face_elements.h"
#include "player/logic/marquee.h"

namespace tavro::player {
const SheetCopy* pressedOverlay(Element element) {
  for (const layout::ElementImage& image : layout::kPressedImages) {
    if (image.element == element) return &image.copy;
  }
  return nullptr;
}

int volumeFillHeight(std::uint16_t volume) { return volume / 2; }

std::int32_t positionFillWidth(std::int32_t position, std::int32_t length) {
  if (length == 0) return layout::kPositionSpan;
  // The product wraps as a 32-bit integer would; so does the one quotient that overflows.
  const auto product =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int64_t{position} * layout::kPositionSpan));
  if (length == -1) return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(product));
  return product / length;
}

int displayCharX(int n, int i, int glyphWidth) {
  return layout::kDisplayCentre - 3 * n + layout::kDisplayPitch * i - glyphWidth / 2;
}

QPoint dragTarget(QPoint cursor, std::int32_t anchorX, std::int32_t anchorY, QSize screen, QSize window,
                  int zoom) {
  // The level strip's panel stands at kMeter's corner of the borderless window.
  int x = cursor.x() - (anchorX + layout::kMeter.x * zoom);
  int y = cursor.y() - (anchorY + layout::kMeter.y * zoom);
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x > screen.width() - window.width()) x = screen.width() - window.width();
  if (y > screen.height() - window.height()) y = screen.height() - window.height();
  return {x, y};
}

QString zeroPadded3(int value) { return QString::number(value).rightJustified(3, u'0'); }

QString modulePositionText(DWORD position) {
  return leftChars(zeroPadded3(LOWORD(position)) + u'x' + zeroPadded3(HIWORD(position)), kDisplayCapacity);
}

std::int32_t streamPositionValue(DWORD bytes) { return static_cast<std::int32_t>(bytes / kBytesPerUnit); }

}  // namespace tavro::player
