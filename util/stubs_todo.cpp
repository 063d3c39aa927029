// TODO(util): replaced by paths.cpp, color.cpp, settings.cpp, bitmap.cpp.
#include "util/bitmap.h"
#include "util/color.h"
#include "util/paths.h"
#include "util/settings.h"

namespace tavro::util {
// Minimal bodies that satisfy the linker for the path, colour, settings and bitmap helpers. Most
// path calls hand their input back, settings reads return the caller's default, and writes and
// drawing calls leave their arguments untouched. The only state is the file name an IniFile holds,
// so calls may come in any order.
QString AddTrailingBackslash(const QString& p, QChar sep) { return p.endsWith(sep) ? p : p + sep; }
QString StripTrailingBackslashes(const QString& p, QChar) { return p; }
QString ReplaceAll(const QString& t, const QString&, const QString&) { return t; }
QString SlashesToBackslashes(const QString& p) { return p; }
QString NormalizePath(const QString& p, QChar) { return p; }
QString ExtractFilePath(const QString& p, QChar) { return p; }
QString GetAppDir() { return QStringLiteral("."); }
// Assigns all three outputs, so callers never read uninitialised channels.
void SplitColor(TColor, std::int32_t& r, std::int32_t& g, std::int32_t& b) { r = g = b = 0; }
TColor MakeColor(std::int32_t, std::int32_t, std::int32_t) { return 0; }
TColor BlendColor(TColor a, TColor, std::int32_t) { return a; }
// Opaque black: QRgb keeps alpha in the top byte, here 0xFF, whereas plain 0 would be fully
// transparent.
QRgb ToQRgb(TColor) { return 0xFF000000u; }
TColor FromQRgb(QRgb) { return 0; }
// runtime_error copies the UTF-8 text, so the temporary string may die here.
SettingsWriteError::SettingsWriteError(const QString& f) : std::runtime_error(("Unable to write to " + f).toStdString()) {}
IniFile::IniFile(QString f) : fileName_(std::move(f)) {}
QString IniFile::ReadString(const QString&, const QString&, const QString& d) const { return d; }
int IniFile::ReadInteger(const QString&, const QString&, int d) const { return d; }
bool IniFile::ReadBool(const QString&, const QString&, bool d) const { return d; }
void IniFile::WriteString(const QString&, const QString&, const QString&) {}
void IniFile::WriteInteger(const QString&, const QString&, int) {}
void IniFile::WriteBool(const QString&, const QString&, bool) {}
void CopyRect(QImage&, int, int, const QImage&, int, int, int, int) {}
void BrushCopy(QImage&, int, int, const QImage&, int, int, int, int, QRgb) {}
void DrawImage(QImage&, int, int, const QImage&) {}
}  // namespace tavro::util
