/*
 * Carries the module sound between the settings file, a ModuleSoundChoice and the audio layer;
 * reading checks both numbers against the menu's lists, while writing and applying pass them on as
 * given.
 */
#include "player/module_sound_choice.h"

#include <algorithm>

#include "audio/extensions.h"
#include "player/settings_keys.h"

namespace tavro::player {
namespace {

const QString kSeparacion = QStringLiteral("Separacion");
const QString kInterpolacion = QStringLiteral("Interpolacion");
const QString kAmiga = QStringLiteral("Amiga");

// The value must match an entry exactly, with no rounding to the nearest: a stored separation of
// 60 gives 100.
template <std::size_t N>
int offered(int value, const std::array<int, N>& values, int def) {
  return std::find(values.begin(), values.end(), value) != values.end() ? value : def;
}

}  // namespace

ModuleSoundChoice readModuleSound(const util::SettingsFile& settings) {
  const ModuleSoundChoice def;
  ModuleSoundChoice choice;
  choice.separationPercent = offered(settings.readInteger(keys::kTavro, kSeparacion, def.separationPercent),
                                     kSeparations, def.separationPercent);
  choice.interpolationTaps =
      offered(settings.readInteger(keys::kTavro, kInterpolacion, def.interpolationTaps), kInterpolationTaps,
              def.interpolationTaps);
  // Exactly 1 turns it on; 2 or -1 reads as off, like the default 0.
  choice.amigaResampler = settings.readInteger(keys::kTavro, kAmiga, 0) == 1;
  return choice;
}

// The same choice reads back only if both numbers are in the menu's lists.
void writeModuleSound(util::SettingsFile& settings, const ModuleSoundChoice& choice) {
  settings.writeInteger(keys::kTavro, kSeparacion, choice.separationPercent);
  settings.writeInteger(keys::kTavro, kInterpolacion, choice.interpolationTaps);
  settings.writeInteger(keys::kTavro, kAmiga, choice.amigaResampler ? 1 : 0);
}

// Stores nothing: keeping the choice in the settings takes writeModuleSound as well.
void applyModuleSound(const ModuleSoundChoice& choice) {
  AudioSetModuleSound(DWORD(choice.separationPercent), DWORD(choice.interpolationTaps),
                      choice.amigaResampler ? AUDIO_TRUE : AUDIO_FALSE);
}

}  // namespace tavro::player
