// The sections and keys of the player's settings file, "Tavro.INI".
#pragma once

#include <QString>

namespace tavro::player::keys {

// These strings are what is stored on disk: change one and settings already saved under it are no
// longer found, so reads give their defaults.
inline const QString kTavro = QStringLiteral("Tavro");
inline const QString kGui = QStringLiteral("GUI");
inline const QString kLastDir = QStringLiteral("LastDir");
inline const QString kLoop = QStringLiteral("Loop");
inline const QString kColor1 = QStringLiteral("Color1");
inline const QString kColor2 = QStringLiteral("Color2");
inline const QString kDark = QStringLiteral("Dark");
inline const QString kPiel = QStringLiteral("Piel");
inline const QString kBarraPiel = QStringLiteral("BarraPiel");
// A value of kPiel, not a key: it selects the built-in sheet, and is also written back when the
// saved path is not a file.
inline const QString kSinPiel = QStringLiteral("Sin Piel");
inline const QString kEscala = QStringLiteral("Escala");

}  // namespace tavro::player::keys
