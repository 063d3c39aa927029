// The arithmetic of the face, the level strip and the refresh tick (see face_logic.h).
#include "player/face_logic.h"

#include <QTextBoundaryFinder>
#include <limits>

#include "player/face_elements.h"
#include "player/main_window.h"

namespace tavro::player {
namespace {

struct Overlay {
  Element element;
  SheetCopy copy;
};

// The pressed images; the playlist and loop elements show their lit images.
constexpr Overlay kPressedOverlays[] = {
    {Element::PlayList, kPlayListLit},
    {Element::Play, {0, 73, 23, 23, 34, 3}},
    {Element::Pause, {23, 73, 23, 23, 59, 3}},
    {Element::Stop, {46, 73, 23, 23, 84, 3}},
    {Element::Previous, {69, 73, 24, 23, 109, 3}},
    {Element::Next, {93, 73, 24, 23, 109, 3}},
    {Element::Load, kLoadLit},
    {Element::Loop, kLoopLit},
    {Element::Expand, kExpandLit},
};

// Text in which every UTF-16 unit is a character of its own: nothing from the combining
// marks (U+0300) on, no surrogates, and no CR (CR LF is one character).
bool oneUnitPerChar(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() >= 0x300 || c == u'\r') return false;
  }
  return true;
}

}  // namespace

const SheetCopy* pressedOverlay(Element element) {
  for (const Overlay& o : kPressedOverlays) {
    if (o.element == element) return &o.copy;
  }
  return nullptr;
}

int volumeFillHeight(std::uint16_t volume) { return volume / 2; }

std::int32_t positionFillWidth(std::int32_t position, std::int32_t length) {
  if (length == 0) return 99;
  // The product wraps as a 32-bit integer would; so does the one quotient that overflows.
  const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int64_t{position} * 99));
  if (length == -1) return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(product));
  return product / length;
}

int displayCharX(int n, int i, int glyphWidth) { return 58 - 3 * n + 5 * i - glyphWidth / 2; }

int meterLitHeight(std::uint8_t level) { return level * 52 / 128; }

MeterHeights meterLitHeights(std::uint8_t levelLeft, std::uint8_t levelRight) {
  const int lh = meterLitHeight(levelLeft);
  int rh = meterLitHeight(levelRight);
  if (rh == 0) rh = lh;
  return {lh, rh};
}

MeterColumns buildMeterColumns(util::BgrColor high, util::BgrColor low, std::int32_t darkPercent) {
  // 100 - Dark as a 32-bit integer: a hand-edited value far out of range wraps.
  const auto q = static_cast<std::int32_t>(100u - static_cast<std::uint32_t>(darkPercent));
  MeterColumns c{};
  for (int r = 0; r < 52; ++r) {
    c.bright[r] = util::blendColor(high, low, r * 8 / 5);
    c.dark[r] = util::blendColor(c.bright[r], 0, q);
  }
  for (int r = 0; r <= 50; r += 2) {
    c.bright[r] = util::blendColor(c.bright[r], 0, 60);
    c.dark[r] = util::blendColor(c.dark[r], 0, 45);
  }
  return c;
}

Levels splitLevel(DWORD level) {
  if (level == DWORD(-1)) level = 0;
  return {static_cast<std::uint8_t>(level & 0xFFu), static_cast<std::uint8_t>(HIWORD(level) & 0xFFu)};
}

QPoint dragTarget(QPoint cursor, std::int32_t anchorX, std::int32_t anchorY, QSize screen, QSize window) {
  // The level strip's panel stands at (3, 3) of the borderless window.
  int x = cursor.x() - (anchorX + 3);
  int y = cursor.y() - (anchorY + 3);
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x > screen.width() - window.width()) x = screen.width() - window.width();
  if (y > screen.height() - window.height()) y = screen.height() - window.height();
  return {x, y};
}

int charCount(const QString& text) {
  if (oneUnitPerChar(text)) return static_cast<int>(text.size());
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int n = 0;
  while (finder.toNextBoundary() > 0) ++n;
  return n;
}

QString midChars(const QString& text, int start, int count) {
  if (start < 0) start = 0;
  if (count <= 0) return {};
  if (oneUnitPerChar(text)) {
    if (start >= text.size()) return {};
    return text.mid(start, count);
  }
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype from = -1;
  qsizetype to = text.size();
  int index = 0;
  for (qsizetype pos = 0; pos >= 0 && pos < text.size(); pos = finder.toNextBoundary(), ++index) {
    if (index == start) from = pos;
    if (index == start + count) {
      to = pos;
      break;
    }
  }
  if (from < 0) return {};
  return text.mid(from, to - from);
}

QStringList splitChars(const QString& text, int count) {
  QStringList chars;
  if (count <= 0) return chars;
  if (oneUnitPerChar(text)) {
    for (qsizetype i = 0; i < text.size() && chars.size() < count; ++i) chars.append(text.at(i));
    return chars;
  }
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype from = 0;
  for (qsizetype to = finder.toNextBoundary(); to > 0 && chars.size() < count; to = finder.toNextBoundary()) {
    chars.append(text.mid(from, to - from));
    from = to;
  }
  return chars;
}

void marqueeTick(const QString& title, std::uint16_t& offset, std::uint16_t& delay, QString& display) {
  const int n = charCount(title);
  if (n > 8) {
    ++delay;
  } else {
    display = title;
  }
  if (delay > 3) {
    const QString padded = QString(9, u' ') + title + QString(8, u' ');
    // Offsets 0 and 1 both show the window that starts at the first character.
    display = midChars(padded, offset == 0 ? 0 : offset - 1, kDisplayCapacity);
    ++offset;
    if (n + 18 < offset + 9) offset = 0;
    delay = 0;
  }
}

QString modulePositionText(DWORD position) {
  return leftChars(zeroPadded3(LOWORD(position)) + u'x' + zeroPadded3(HIWORD(position)), kDisplayCapacity);
}

std::int32_t streamPositionValue(DWORD bytes) { return static_cast<std::int32_t>(bytes / kBytesPerUnit); }

}  // namespace tavro::player
