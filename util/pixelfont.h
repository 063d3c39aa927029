// The display's pixel font: a crisp bitmap font of our own for the 46 x 12 display
// window, used where "Small Fonts" is not installed. Glyphs come from a text file of
// '#' and '.' rows (resources/pixelfont.txt, compiled in as :/tavro/pixelfont.txt).
#pragma once

#include <QImage>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <map>
#include <vector>

namespace tavro::util {

// Whether fontconfig knows a font of the family `family`, the name compared without
// regard to case.
bool fontFamilyInstalled(const QString& family);

class PixelFont {
 public:
  // The built-in display font, loaded from :/tavro/pixelfont.txt at the first call.
  // The resource must be registered (Q_INIT_RESOURCE(resources)) before that call.
  static const PixelFont& display();

  // Whether a font family named "Small Fonts" is installed (fontFamilyInstalled).
  static bool smallFontsInstalled();

  // Parses the font's text form: a line "height N", then per glyph a line "U+XXXX"
  // (anything after the code point is ignored) and exactly N rows of '#' and '.' of one
  // length, 1 to 16. Lines starting with ';' and blank lines are skipped. A malformed
  // glyph is left out; `error`, when given, receives a description of the first fault.
  static PixelFont fromText(QStringView text, QString* error = nullptr);

  PixelFont() = default;

  // Width of the glyph of `ch` in pixels; 0 when the font has no glyph for it.
  int width(char32_t ch) const;
  // Height of every glyph cell in pixels.
  int height() const { return height_; }
  // Whether the font has a glyph for `ch`.
  bool has(char32_t ch) const { return glyphs_.contains(ch); }
  // `ch` when the font has a glyph for it, else the replacement character '?'. The
  // display measures and draws this one, so an unknown character shows as '?'.
  char32_t displayable(char32_t ch) const { return has(ch) ? ch : U'?'; }

  // Draws the glyph of displayable(ch) with its cell's top-left corner at (x, y) of
  // `dst`: its ink pixels are set to `color`, everything else is left alone (no
  // background, no antialiasing). Pixels outside `dst` are not drawn.
  void draw(QImage& dst, int x, int y, char32_t ch, QRgb color) const;

 private:
  struct Glyph {
    int width = 0;
    std::vector<std::uint16_t> rows;  // bit i set: ink in column i
  };

  int height_ = 0;
  std::map<char32_t, Glyph> glyphs_;
};

}  // namespace tavro::util
