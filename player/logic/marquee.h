// The display's text: counting and cutting by the characters a user sees, and the
// marquee that scrolls a long title through the 9-character display window.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace tavro::player {

// Characters of the display window.
constexpr int kDisplayCapacity = 9;
// The marquee shows a title of up to this many characters whole and scrolls a longer one,
// a step every kMarqueeStepTicks ticks.
constexpr int kLongestStillTitle = 8;
constexpr int kMarqueeStepTicks = 4;

// User-visible characters (grapheme clusters) of `text`.
int charCount(const QString& text);
// Up to `count` characters of `text` from the 0-based character `start`.
QString midChars(const QString& text, int start, int count);
// The first `count` (at most) characters of `text`, one string each.
QStringList splitChars(const QString& text, int count);
// `text` cut to at most `count` characters.
inline QString leftChars(const QString& text, int count) { return midChars(text, 0, count); }

// One tick of the marquee for `title`: a title of up to 8 characters is shown whole; a
// longer one scrolls one character every 4th tick through 9 spaces + title + 8 spaces.
// `offset` is the 0-based start of the window into that padded title, `delay` the ticks
// since the last scroll step. `display` gets the title while it is short, and the window
// of the padded title at every scroll step.
void marqueeTick(const QString& title, std::uint16_t& offset, std::uint16_t& delay, QString& display);
// The ticks after which the marquee of a scrolling title of `chars` characters is back
// where it was: a step every kMarqueeStepTicks ticks through the places 0 to chars + 9 of
// its window (0 and 1 show the same one).
constexpr std::int64_t marqueePeriod(int chars) { return kMarqueeStepTicks * (std::int64_t(chars) + 10); }

}  // namespace tavro::player
