// The settings file's opening, its status and the last directory (see settings_store.h).
#include "player/settings_store.h"

#include <QDir>

#include "player/exception_box.h"
#include "player/settings_keys.h"
#include "util/file_names.h"
#include "util/formats.h"
#include "util/paths.h"

namespace tavro::player {

namespace util = tavro::util;

namespace {

// The patterns of the "Música" filter: the formats the player was made for and its
// playlists first, as the filter always listed them, then every other playable format.
QString musicPatterns() {
  QStringList patterns = util::playableWildcards(true);
  patterns << QStringLiteral("*.plx") << util::playlistWildcards();
  for (const QString& pattern : util::playableWildcards()) {
    if (!patterns.contains(pattern)) patterns << pattern;
  }
  return patterns.join(u';');
}

// The patterns of the "Modulos musicales" filter: the module formats its caption names.
QString originalModulePatterns() {
  QStringList patterns;
  const QStringList originals = util::playableWildcards(true);
  for (const QString& pattern : util::playableWildcards(util::FormatKind::Module)) {
    if (originals.contains(pattern)) patterns << pattern;
  }
  return patterns.join(u';');
}

}  // namespace

void SettingsStore::open() {
  const QString iniPath =
      util::withTrailingSeparator(folder_, util::kNativeSep) + QStringLiteral("Tavro.INI");
  file_ = std::make_unique<util::SettingsFile>(iniPath);
  // The user's configuration folder is made by the first write, not by a start.
  file_->makeFolderOnWrite();
  openDialog_.initialDir = file_->readString(keys::kTavro, keys::kLastDir, QStringLiteral("."));
  openDialog_.startFolder = util::workingFolder();
  openDialog_.filters = {
      QStringLiteral("Música|") + musicPatterns(),
      QStringLiteral("Modulos musicales (mo3/xm/mod/s3m/it/mtm)|") + originalModulePatterns(),
      QStringLiteral("Wave (wav)|*.wav"),
      QStringLiteral("Mpeg Layer I,II y III|*.mp1;*.mp2;*.mp3"),
      QStringLiteral("Listas|*.plx;") + util::playlistWildcards().join(u';'),
      QStringLiteral("Todo|*"),
  };
}

void SettingsStore::tellStatus() {
  const QString file = QDir::toNativeSeparators(file_->fileName());
  QString message;
  switch (file_->status()) {
    case util::SettingsFile::Status::kTooLarge:
      message = QStringLiteral("El archivo de configuración %1 es demasiado grande: no se lee ni se guarda.");
      break;
    case util::SettingsFile::Status::kNotAFile:
      message = QStringLiteral("%1 no es un archivo: la configuración no se lee ni se guarda.");
      break;
    default:
      return;
  }
  // Said once: the writes it refuses from now on say nothing more.
  refusalTold_ = true;
  showExceptionBox(message.arg(file));
}

void SettingsStore::rememberLastDir(const QString& dir) {
  openDialog_.initialDir = dir;
  try {
    file_->writeString(keys::kTavro, keys::kLastDir, dir);
  } catch (const util::SettingsWriteError& e) {
    // A settings file that takes no writes (a read-only install) must not stop a load:
    // said once, the directory is kept for this run only.
    if (refusalTold_) return;
    refusalTold_ = true;
    showExceptionBox(QString::fromUtf8(e.what()));
  }
}

}  // namespace tavro::player
