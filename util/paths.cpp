// Path routines: trailing separators, the one-pass replace, path normalisation, the
// directory part of a file name and the directory of the running executable.
#include "util/paths.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace tavro::util {

namespace {

// The last character of `text` as a string; empty for an empty text.
QStringView lastCharacter(const QString& text) {
  return text.isEmpty() ? QStringView() : QStringView(text).right(1);
}

// One pass over `p` removing parent references: every "<sep>..<sep>" loses its "<sep>.."
// together with the segment before it and that segment's leading separator. `p` starts
// with a guard separator so that the backward scan always stops.
QString removeParentReferences(QString p, QChar sep) {
  const QString parent = QString(sep) + QStringLiteral("..");
  const qsizetype length = p.size();
  // Positions are 1-based; the text shrinks as the pass runs.
  for (qsizetype i = 1; i <= length; ++i) {
    if (i + 2 > p.size()) break;
    if (QStringView(p).mid(i - 1, 3) != parent) continue;
    // Only a whole ".." segment is a parent reference: "..b" or "..." are names.
    if (i + 3 <= p.size() && p.at(i + 2) != sep) continue;
    p.remove(i - 1, 3);
    qsizetype j = i - 1;
    if (i > 4) {
      while (j > 1 && p.at(j - 1) != sep) --j;
    }
    if (j >= 1) p.remove(j - 1, i - j);
  }
  return p;
}

}  // namespace

QString withTrailingSeparator(const QString& path, QChar sep) {
  if (lastCharacter(path) != QStringView(&sep, 1)) return path + sep;
  return path;
}

QString withoutTrailingSeparators(const QString& path, QChar sep) {
  qsizetype end = path.size();
  while (end > 0 && path.at(end - 1) == sep) --end;
  return path.left(end);
}

QString replaceAll(const QString& text, const QString& pattern, const QString& replacement) {
  // An empty pattern matches nowhere (a literal scan would insert the replacement at
  // every position).
  if (pattern.isEmpty()) return text;
  QString t = text;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (i + pattern.size() > t.size()) continue;
    if (QStringView(t).mid(i, pattern.size()) != pattern) continue;
    t.replace(i, pattern.size(), replacement);
  }
  return t;
}

QString slashesToBackslashes(const QString& path) {
  return replaceAll(path, QStringLiteral("/"), QStringLiteral("\\"));
}

QString normalizedPath(const QString& path, QChar sep) {
  const bool windows = sep == kWinSep;
  const bool absolute = !windows && path.startsWith(sep);
  const QString single(sep);
  const QString doubled = single + single;

  // 1, 2: trailing separators off, forward slashes turned into backslashes.
  QString p = withoutTrailingSeparators(path, sep);
  if (windows) p = slashesToBackslashes(p);

  // 3: collapse doubled separators until nothing changes; p then ends with one separator.
  QString t = p + sep;
  while (t != p) {
    p = t;
    t = replaceAll(p, doubled, single);
  }

  // 4: parent references.
  if (windows && p.size() == 6 && QStringView(p).mid(1) == u":\\..\\") {
    p = p.left(3);
  } else {
    p = single + p;
    for (;;) {
      QString next = removeParentReferences(p, sep);
      if (next == p) break;
      p = std::move(next);
    }
  }

  // 5, 6: leading and trailing separators off.
  qsizetype start = 0;
  while (start < p.size() && p.at(start) == sep) ++start;
  p = withoutTrailingSeparators(p.mid(start), sep);

  // 7: a bare drive gets its root back; a native absolute path keeps its single root.
  if (windows && p.size() == 2 && p.at(1) == u':') p += sep;
  if (absolute) p.prepend(sep);
  return p;
}

QString directoryOf(const QString& path, QChar sep) {
  qsizetype last = path.lastIndexOf(sep);
  if (sep == kWinSep) last = std::max(last, path.lastIndexOf(u':'));
  return path.left(last + 1);
}

QString executableDirectory() {
  QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  if (exe.isEmpty() && QCoreApplication::instance() != nullptr) {
    exe = QCoreApplication::applicationFilePath();
  }
  return normalizedPath(directoryOf(exe, kNativeSep), kNativeSep);
}

}  // namespace tavro::util
