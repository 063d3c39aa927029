// The arithmetic behind loading, seeking, the volume slot and the height toggle.
#include "player/logic/playback_logic.h"

#include "player/logic/face_layout.h"
#include "util/paths.h"

namespace tavro::player {

QString fileNameOf(const QString& path, QChar sep) { return path.mid(util::directoryOf(path, sep).size()); }

QString extensionOf(const QString& path, QChar sep) {
  const QString name = fileNameOf(path, sep);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot);
}

QString upperAscii(const QString& text) {
  QString result = text;
  for (QChar& c : result) {
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
  }
  return result;
}

QString titleFromFileName(const QString& path, QChar sep) {
  const QString name = fileNameOf(path, sep);
  return name.left(name.size() - extensionOf(path, sep).size());
}

bool isPlaylistPath(const QString& path, QChar sep) {
  return upperAscii(extensionOf(path, sep)) == QStringLiteral(".PLX");
}

std::uint16_t volumeFromRow(int y) { return static_cast<std::uint16_t>(100 - 2 * (y - 3)); }

std::int32_t seekPositionFromColumn(int x, std::int32_t length) {
  // 64-bit product: the quotient is what 32-bit arithmetic gives for every column of the
  // bar, and a coordinate from elsewhere cannot overflow.
  const std::int64_t product = static_cast<std::int64_t>(x - layout::kPositionBar.x) * length;
  return static_cast<std::int32_t>(product / layout::kPositionSpan);
}

DWORD seekTarget(bool module, std::int32_t position) {
  if (module) return MAKELONG(LOWORD(static_cast<DWORD>(position)), 0);
  return static_cast<DWORD>(position) * 1000u;
}

ToggledGeometry toggledHeight(int height, int top, int screenHeight, int zoom) {
  if (height > layout::kFaceHeight * zoom) return {layout::kFaceHeight * zoom, top};
  ToggledGeometry g{layout::kExpandedHeight * zoom, top};
  if (g.height + g.top > screenHeight) g.top = screenHeight - g.height;
  return g;
}

}  // namespace tavro::player
