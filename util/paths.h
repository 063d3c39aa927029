// Path routines. They work on a configurable separator: '\\' gives the Windows forms
// (drive roots such as "C:\\" keep their backslash), '/' the forms used for the paths the
// program builds on Linux (the root "/" is kept). Every routine returns a new string.
#pragma once

#include <QString>

namespace tavro::util {

constexpr QChar kWinSep = u'\\';
constexpr QChar kNativeSep = u'/';

// `path` with exactly one separator added when its last character is not one.
QString withTrailingSeparator(const QString& path, QChar sep = kWinSep);
// `path` without any trailing separators.
QString withoutTrailingSeparators(const QString& path, QChar sep = kWinSep);
// One left-to-right pass replacing `pattern` by `replacement`; text a replacement moves
// past the original length is not examined again.
QString replaceAll(const QString& text, const QString& pattern, const QString& replacement);
// Every "/" turned into "\\".
QString slashesToBackslashes(const QString& path);
// A normalised directory path without trailing separator: doubled separators collapsed,
// ".." segments resolved, leading separators dropped (Windows form) or a single root "/"
// kept (native form); a drive root keeps its backslash.
QString normalizedPath(const QString& path, QChar sep = kWinSep);
// Everything up to and including the last separator (or ':' in the Windows form).
QString directoryOf(const QString& path, QChar sep = kWinSep);
// The normalised directory of the running executable (native form, /proc/self/exe).
QString executableDirectory();

}  // namespace tavro::util
