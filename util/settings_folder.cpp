// The settings' folder: beside the program or in the user's configuration folder.
#include "util/settings_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>

namespace tavro::util {

namespace {

const QString kSettingsName = QStringLiteral("Tavro.INI");

// Whether this process (its effective ids, as a write would use them) may create files
// in `folder`.
bool mayWriteInto(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  return !path.isEmpty() && faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool isUnderUsr(const QString& folder) {
  const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  return clean == QStringLiteral("/usr") || clean.startsWith(QStringLiteral("/usr/"));
}

}  // namespace

QString userSettingsFolder(const QString& configHome, const QString& home) {
  QString base;
  if (QDir::isAbsolutePath(configHome)) {
    base = configHome;
  } else if (QDir::isAbsolutePath(home)) {
    base = home + QStringLiteral("/.config");
  } else {
    return {};
  }
  return QDir::cleanPath(base + QStringLiteral("/tavro"));
}

QString userSettingsFolder() {
  return userSettingsFolder(qEnvironmentVariable("XDG_CONFIG_HOME"), qEnvironmentVariable("HOME"));
}

QString chooseSettingsFolder(const QString& programFolder, const QString& userFolder) {
  if (userFolder.isEmpty()) return programFolder;
  if (QFileInfo::exists(QDir(programFolder).filePath(kSettingsName))) return programFolder;
  if (!isUnderUsr(programFolder) && mayWriteInto(programFolder)) return programFolder;
  return userFolder;
}

bool makeSettingsFolder(const QString& folder) {
  if (folder.isEmpty()) return false;
  if (QFileInfo(folder).isDir()) return true;
  // Each missing folder from the top down, so that every one made is made private.
  const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  QString path;
  for (const QString& part : clean.split(u'/', Qt::SkipEmptyParts)) {
    path += u'/' + part;
    const QByteArray bytes = QFile::encodeName(path);
    if (mkdir(bytes.constData(), 0700) != 0 && errno != EEXIST) return false;
  }
  return QFileInfo(clean).isDir();
}

}  // namespace tavro::util
