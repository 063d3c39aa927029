// The arithmetic behind loading, seeking, the volume slot and the height toggle.
#include "player/playback_logic.h"

#include <algorithm>

namespace tavro::player {
namespace {

// Index of the character that ends the directory part, or -1.
qsizetype LastSeparator(const QString& path, QChar sep) {
  qsizetype i = path.lastIndexOf(sep);
  // A drive letter's colon ends the directory part on Windows only.
  if (sep == u'\\') i = std::max(i, path.lastIndexOf(u':'));
  return i;
}

}  // namespace

QString DirectoryPart(const QString& path, QChar sep) { return path.left(LastSeparator(path, sep) + 1); }

QString FileNamePart(const QString& path, QChar sep) { return path.mid(LastSeparator(path, sep) + 1); }

QString ExtensionOf(const QString& path, QChar sep) {
  const QString name = FileNamePart(path, sep);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot);
}

QString UpperAscii(const QString& text) {
  QString result = text;
  for (QChar& c : result) {
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
  }
  return result;
}

QString TitleFromFileName(const QString& path, QChar sep) {
  const QString name = FileNamePart(path, sep);
  return name.left(name.size() - ExtensionOf(path, sep).size());
}

bool IsPlaylistPath(const QString& path, QChar sep) {
  return UpperAscii(ExtensionOf(path, sep)) == QStringLiteral(".PLX");
}

std::uint16_t VolumeFromRow(int y) { return static_cast<std::uint16_t>(100 - 2 * (y - 3)); }

std::int32_t SeekPositionFromColumn(int x, std::int32_t length) {
  // 64-bit product: the quotient is what 32-bit arithmetic gives for every column of the
  // bar, and a coordinate from elsewhere cannot overflow.
  const std::int64_t product = static_cast<std::int64_t>(x - 34) * length;
  return static_cast<std::int32_t>(product / 99);
}

DWORD SeekTarget(bool module, std::int32_t position) {
  if (module) return MAKELONG(LOWORD(static_cast<DWORD>(position)), 0);
  return static_cast<DWORD>(position) * 1000u;
}

ToggledGeometry ToggleHeight(int height, int top, int screenHeight) {
  if (height > kCollapsedHeight) return {kCollapsedHeight, top};
  ToggledGeometry g{kExpandedHeight, top};
  if (g.height + g.top > screenHeight) g.top = screenHeight - g.height;
  return g;
}

}  // namespace tavro::player
