// The tests' window into the skin sheets: the active sheet, which a case sets to a sheet
// of its own to see what the face draws from it, and the built-in one. Only tests include
// this header.
#pragma once

#include "player/skin_sheets.h"

namespace tavro::testing {

class SkinSheetsProbe {
 public:
  explicit SkinSheetsProbe(player::SkinSheets& sheets) : s_(sheets) {}

  QImage& active() const { return s_.active_; }
  QImage& builtIn() const { return s_.builtIn_; }

 private:
  player::SkinSheets& s_;
};

}  // namespace tavro::testing
