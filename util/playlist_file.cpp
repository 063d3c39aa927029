#include "util/playlist_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QString>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>

namespace tavro::util {
namespace {

// A playlist larger than this is no list of a person's music.
constexpr qint64 kMaxPlaylistBytes = 16 << 20;

bool endsWithNoCase(const QByteArray& text, const QByteArray& end) {
  return text.size() >= end.size() && text.right(end.size()).toLower() == end;
}

bool isRegularFile(const QByteArray& path) {
  struct stat info {};
  return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// `path` without "." and ".." steps or doubled slashes, byte for byte (Latin-1 maps each
// byte to one character and back).
QByteArray clean(const QByteArray& path) { return QDir::cleanPath(QString::fromLatin1(path)).toLatin1(); }

QByteArray currentFolder() {
  QByteArray folder(4096, '\0');
  if (::getcwd(folder.data(), std::size_t(folder.size())) == nullptr) return "/";
  folder.truncate(qsizetype(std::char_traits<char>::length(folder.constData())));
  return folder;
}

// The scheme of a URL ("file", "http"), or empty for a path. A scheme is a letter
// followed by letters, digits, '+', '-' or '.', then "://" (a bare "c:" is no URL here).
QByteArray schemeOf(const QByteArray& entry) {
  const qsizetype colon = entry.indexOf("://");
  if (colon < 1 || !std::isalpha(static_cast<unsigned char>(entry[0]))) return {};
  for (qsizetype i = 1; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(entry[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
  }
  return entry.left(colon).toLower();
}

// The local path an entry names, or empty for one that names none here.
QByteArray pathOf(QByteArray entry, const QByteArray& folder) {
  entry = entry.trimmed();
  if (entry.isEmpty()) return {};
  const QByteArray scheme = schemeOf(entry);
  if (!scheme.isEmpty()) {
    if (scheme != "file") return {};
    // file://host/path: only this machine's files.
    const QByteArray rest = entry.mid(7);
    const qsizetype slash = rest.indexOf('/');
    if (slash < 0) return {};
    const QByteArray host = rest.left(slash).toLower();
    if (!host.isEmpty() && host != "localhost") return {};
    const QByteArray path = QByteArray::fromPercentEncoding(rest.mid(slash));
    if (path.contains('\0')) return {};
    return clean(path);
  }
  if (entry.contains('\0')) return {};
  return clean(entry.startsWith('/') ? entry : folder + '/' + entry);
}

QList<QByteArray> m3uEntries(const QByteArray& text) {
  QList<QByteArray> entries;
  for (QByteArray line : text.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty() || line.startsWith('#')) continue;
    entries << line;
  }
  return entries;
}

QList<QByteArray> plsEntries(const QByteArray& text) {
  // FileN=..., in the order of N whatever the order of the lines.
  std::map<long long, QByteArray> numbered;
  for (QByteArray line : text.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    const qsizetype equals = line.indexOf('=');
    if (equals < 5 || !line.left(4).toLower().startsWith("file")) continue;
    bool ok = false;
    const long long n = line.mid(4, equals - 4).trimmed().toLongLong(&ok);
    if (ok) numbered.emplace(n, line.mid(equals + 1));
  }
  QList<QByteArray> entries;
  for (const auto& [n, entry] : numbered) entries << entry;
  return entries;
}

}  // namespace

bool isPlaylistFile(const QByteArray& path) {
  return endsWithNoCase(path, ".m3u") || endsWithNoCase(path, ".m3u8") || endsWithNoCase(path, ".pls");
}

QList<QByteArray> readPlaylistFile(const QByteArray& path) {
  if (path.isEmpty() || path.contains('\0') || !isRegularFile(path)) return {};
  const QByteArray absolute = clean(path.startsWith('/') ? path : currentFolder() + '/' + path);
  std::ifstream in(absolute.constData(), std::ios::binary);
  if (!in) return {};
  QByteArray text;
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, in.gcount());
    if (text.size() > kMaxPlaylistBytes) return {};
  }
  if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);  // a byte order mark
  const QByteArray folder = absolute.left(absolute.lastIndexOf('/'));
  const QList<QByteArray> entries = endsWithNoCase(absolute, ".pls") ? plsEntries(text) : m3uEntries(text);
  QList<QByteArray> files;
  for (const QByteArray& entry : entries) {
    const QByteArray file = pathOf(entry, folder);
    if (!file.isEmpty() && isRegularFile(file)) files << file;
  }
  return files;
}

}  // namespace tavro::util
