// The display's pixel font: parsing of its text form, measuring and drawing glyphs.
#include "util/pixelfont.h"

#include <fontconfig/fontconfig.h>
#include <malloc.h>

#include <QFile>

namespace tavro::util {

namespace {

constexpr int kMaxGlyphWidth = 16;  // one row is kept as the bits of a 16-bit word
constexpr int kMaxHeight = 64;

// The text's lines without their line ends ("\n" or "\r\n").
std::vector<QStringView> splitLines(QStringView text) {
  std::vector<QStringView> lines;
  qsizetype start = 0;
  while (start <= text.size()) {
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0) end = text.size();
    QStringView line = text.mid(start, end - start);
    if (line.endsWith(u'\r')) line.chop(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool isGlyphRow(QStringView line) {
  for (QChar c : line) {
    if (c != u'#' && c != u'.') return false;
  }
  return !line.isEmpty();
}

}  // namespace

PixelFont PixelFont::fromText(QStringView text, QString* error) {
  PixelFont font;
  auto fail = [error](const QString& what) {
    if (error != nullptr && error->isEmpty()) *error = what;
  };

  // The glyph being read: its code point, rows so far, and whether it is still sound.
  bool inGlyph = false;
  char32_t code = 0;
  Glyph glyph;
  bool sound = true;
  auto finish = [&]() {
    if (!inGlyph) return;
    if (sound && static_cast<int>(glyph.rows.size()) != font.height_) {
      fail(QStringLiteral("glyph U+%1 has %2 rows, not %3")
               .arg(static_cast<unsigned>(code), 4, 16, QLatin1Char('0'))
               .arg(glyph.rows.size())
               .arg(font.height_));
      sound = false;
    }
    if (sound) font.glyphs_[code] = glyph;
    inGlyph = false;
  };

  const std::vector<QStringView> lines = splitLines(text);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const QStringView line = lines[n].trimmed();
    const QString where = QStringLiteral("line %1: ").arg(n + 1);
    if (line.isEmpty() || line.startsWith(u';')) continue;
    if (line.startsWith(u"height ")) {
      bool ok = false;
      const int h = line.mid(7).trimmed().toInt(&ok);
      if (!ok || h < 1 || h > kMaxHeight || !font.glyphs_.empty() || inGlyph) {
        fail(where + QStringLiteral("bad or late height"));
        continue;
      }
      font.height_ = h;
    } else if (line.startsWith(u"U+")) {
      finish();
      const qsizetype space = line.indexOf(u' ');
      bool ok = false;
      const uint value = line.mid(2, space < 0 ? -1 : space - 2).toUInt(&ok, 16);
      inGlyph = true;
      glyph = Glyph{};
      sound = ok && value <= 0x10FFFF && font.height_ > 0;
      code = static_cast<char32_t>(value);
      if (!sound) fail(where + QStringLiteral("bad code point or no height yet"));
    } else if (isGlyphRow(line)) {
      if (!inGlyph) {
        fail(where + QStringLiteral("row outside a glyph"));
        continue;
      }
      if (!sound) continue;
      const int width = static_cast<int>(line.size());
      if (width > kMaxGlyphWidth || (!glyph.rows.empty() && width != glyph.width) ||
          static_cast<int>(glyph.rows.size()) == font.height_) {
        fail(where + QStringLiteral("row of the wrong width, or too many rows"));
        sound = false;
        continue;
      }
      glyph.width = width;
      std::uint16_t bits = 0;
      for (int i = 0; i < width; ++i) {
        if (line[i] == u'#') bits = static_cast<std::uint16_t>(bits | (1u << i));
      }
      glyph.rows.push_back(bits);
    } else {
      fail(where + QStringLiteral("not understood"));
      sound = false;
    }
  }
  finish();
  return font;
}

const PixelFont& PixelFont::display() {
  static const PixelFont font = [] {
    QFile file(QStringLiteral(":/tavro/pixelfont.txt"));
    if (!file.open(QIODevice::ReadOnly)) return PixelFont();
    return fromText(QString::fromUtf8(file.readAll()));
  }();
  return font;
}

bool fontFamilyInstalled(const QString& family) {
  // Asked of fontconfig for that one family: Qt's font database would first take in
  // every font installed, which the player never needs while it draws its own font. A
  // configuration of its own, let go of afterwards, so that what fontconfig read for
  // the question does not stay in memory (Qt's own configuration is left alone).
  FcConfig* config = FcInitLoadConfigAndFonts();
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* properties = FcObjectSetBuild(FC_FAMILY, nullptr);
  bool installed = false;
  if (config != nullptr && pattern != nullptr && properties != nullptr) {
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcFontSet* fonts = FcFontList(config, pattern, properties);
    installed = fonts != nullptr && fonts->nfont > 0;
    if (fonts != nullptr) FcFontSetDestroy(fonts);
  }
  if (properties != nullptr) FcObjectSetDestroy(properties);
  if (pattern != nullptr) FcPatternDestroy(pattern);
  if (config != nullptr) FcConfigDestroy(config);
  // The configuration's parse (about 300 KiB of heap, freed just now) goes back to the
  // system rather than staying resident as free heap the player would not fill again.
  malloc_trim(0);
  return installed;
}

bool PixelFont::smallFontsInstalled() { return fontFamilyInstalled(QStringLiteral("Small Fonts")); }

int PixelFont::width(char32_t ch) const {
  const auto it = glyphs_.find(ch);
  return it == glyphs_.end() ? 0 : it->second.width;
}

void PixelFont::draw(QImage& dst, int x, int y, char32_t ch, QRgb color) const {
  const auto it = glyphs_.find(displayable(ch));
  if (it == glyphs_.end()) return;
  const Glyph& glyph = it->second;
  const QImage::Format format = dst.format();
  const bool direct = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
  const QRgb value = format == QImage::Format_RGB32 ? (color | 0xFF000000u) : color;
  for (int row = 0; row < height_; ++row) {
    const int py = y + row;
    if (py < 0 || py >= dst.height()) continue;
    const std::uint16_t bits = glyph.rows[static_cast<std::size_t>(row)];
    if (bits == 0) continue;
    QRgb* line = direct ? reinterpret_cast<QRgb*>(dst.scanLine(py)) : nullptr;
    for (int col = 0; col < glyph.width; ++col) {
      const int px = x + col;
      if ((bits & (1u << col)) == 0 || px < 0 || px >= dst.width()) continue;
      if (line != nullptr) {
        line[px] = value;
      } else {
        dst.setPixelColor(px, py, QColor::fromRgba(color));
      }
    }
  }
}

}  // namespace tavro::util
