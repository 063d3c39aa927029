// The module sound the user chose in "Configuración" › "Sonido", kept in Tavro.INI,
// section "Tavro": the stereo separation in percent (key "Separacion"), the interpolation
// filter's taps (key "Interpolacion": 1 none, 2 linear, 4 cubic, 8 sinc) and the Amiga's
// resampler (key "Amiga", 0 or 1). A value the menu does not offer reads as the default.
#pragma once

#include <array>

#include "util/settings.h"

namespace tavro::player {

struct ModuleSoundChoice {
  int separationPercent = 100;
  int interpolationTaps = 8;
  bool amigaResampler = false;
  bool operator==(const ModuleSoundChoice&) const = default;
};

// What the menu offers, in its order.
inline constexpr std::array<int, 7> kSeparations{0, 25, 50, 75, 100, 150, 200};
inline constexpr std::array<int, 4> kInterpolationTaps{1, 2, 4, 8};

ModuleSoundChoice readModuleSound(const util::SettingsFile& settings);
// Writes the three keys; throws util::SettingsWriteError when the file takes no write.
void writeModuleSound(util::SettingsFile& settings, const ModuleSoundChoice& choice);
// Makes every module, loaded and to come, sound as `choice` says.
void applyModuleSound(const ModuleSoundChoice& choice);

}  // namespace tavro::player
