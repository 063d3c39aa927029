// The display's text and the marquee (see marquee.h).
#include "player/logic/marquee.h"

#include <QTextBoundaryFinder>

namespace tavro::player {
namespace {

// Text in which every UTF-16 unit is a character of its own: nothing from the combining
// marks (U+0300) on, no surrogates, and no CR (CR LF is one character).
bool oneUnitPerChar(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() >= 0x300 || c == u'\r') return false;
  }
  return true;
}

}  // namespace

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
  if (n > kLongestStillTitle) {
    ++delay;
  } else {
    display = title;
  }
  if (delay >= kMarqueeStepTicks) {
    const QString padded = QString(kDisplayCapacity, u' ') + title + QString(kLongestStillTitle, u' ');
    // Offsets 0 and 1 both show the window that starts at the first character.
    display = midChars(padded, offset == 0 ? 0 : offset - 1, kDisplayCapacity);
    ++offset;
    if (n + 18 < offset + 9) offset = 0;
    delay = 0;
  }
}

}  // namespace tavro::player
