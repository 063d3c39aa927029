// Where the settings file and the exported skin live: beside the program when its
// folder keeps them already or the user can write there, else in the user's own
// configuration folder (a system install, whose program folder no user writes).
#pragma once

#include <QString>

namespace tavro::util {

// The user's folder for the player's settings: $XDG_CONFIG_HOME/tavro when that is an
// absolute path, else $HOME/.config/tavro. Empty when neither gives an absolute path.
QString userSettingsFolder(const QString& configHome, const QString& home);
// The same from the environment.
QString userSettingsFolder();

// The folder of the settings: `programFolder` when it holds a Tavro.INI, or when this
// user may write into it and it is not part of /usr (the package manager's, read-only
// by convention even to root); `userFolder` otherwise, or when that is empty.
QString chooseSettingsFolder(const QString& programFolder, const QString& userFolder);

// Makes `folder` and its missing parents, each new one private to the user (0700) as
// configuration folders are made. True when the folder is there afterwards.
bool makeSettingsFolder(const QString& folder);

}  // namespace tavro::util
