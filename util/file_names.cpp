// File names as bytes (see file_names.h).
#include "util/file_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace tavro::util {
namespace {

constexpr char16_t kFirstKeptByte = 0xDC80;  // stands for byte 0x80; U+DCFF for 0xFF

// Whether unit `i` of `name` stands for a byte: one of U+DC80..U+DCFF on its own, not
// the second unit of a character beyond U+FFFF (which may lie in the same range).
bool isKeptByte(const QString& name, qsizetype i) {
  const char16_t c = name.at(i).unicode();
  return c >= kFirstKeptByte && c <= 0xDCFF && (i == 0 || !name.at(i - 1).isHighSurrogate());
}

// The length of the valid UTF-8 sequence at `i`, or 0 when none starts there.
int utf8SequenceAt(const QByteArray& bytes, qsizetype i) {
  const auto b = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = b(i);
  if (lead < 0x80) return 1;
  int length = 0;
  unsigned min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > bytes.size()) return 0;
  unsigned code = lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (b(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are no valid UTF-8.
  if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

}  // namespace

QString fileNameFromBytes(const QByteArray& bytes) {
  const QString decoded = QFile::decodeName(bytes);
  if (QFile::encodeName(decoded) == bytes) return decoded;
  QString name;
  for (qsizetype i = 0; i < bytes.size();) {
    const int length = utf8SequenceAt(bytes, i);
    if (length == 0) {
      name += QChar(static_cast<char16_t>(kFirstKeptByte + (static_cast<unsigned char>(bytes[i]) - 0x80)));
      ++i;
    } else {
      name += QString::fromUtf8(bytes.mid(i, length));
      i += length;
    }
  }
  return name;
}

QByteArray fileNameBytes(const QString& name) {
  bool kept = false;
  for (qsizetype i = 0; i < name.size() && !kept; ++i) kept = isKeptByte(name, i);
  if (!kept) return QFile::encodeName(name);
  QByteArray bytes;
  QString run;
  for (qsizetype i = 0; i < name.size(); ++i) {
    if (!isKeptByte(name, i)) {
      run += name.at(i);
      continue;
    }
    bytes += QFile::encodeName(run);
    run.clear();
    bytes += static_cast<char>(0x80 + (name.at(i).unicode() - kFirstKeptByte));
  }
  return bytes + QFile::encodeName(run);
}

bool isExistingFile(const QString& name) {
  if (name.isEmpty()) return false;
  struct stat info {};
  return ::stat(fileNameBytes(name).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QString readableFileName(const QString& name) {
  QString readable = name;
  for (qsizetype i = 0; i < name.size(); ++i) {
    if (isKeptByte(name, i))
      readable[i] = QChar(static_cast<char16_t>(0x80 + (name.at(i).unicode() - kFirstKeptByte)));
  }
  return readable;
}

QStringList commandLineWords(int argc, const char* const* argv) {
  QStringList words;
  for (int i = 1; i < argc; ++i) words << fileNameFromBytes(QByteArray(argv[i]));
  return words;
}

QString workingFolder() {
  QByteArray dir(4096, Qt::Uninitialized);
  while (::getcwd(dir.data(), std::size_t(dir.size())) == nullptr) {
    if (errno != ERANGE) return QDir::currentPath();
    dir.resize(dir.size() * 2);
  }
  dir.truncate(qsizetype(std::strlen(dir.constData())));
  return fileNameFromBytes(dir);
}

}  // namespace tavro::util
