// The settings file: an INI file with the semantics of the Windows private-profile
// functions. There is no cache: every read parses the file afresh, and every write reads
// the file, edits the one line it concerns and replaces the file through a temporary
// copy in the same folder, so that a crash or a full disk never leaves half a file. A
// folder that refuses the temporary copy (an install folder the user cannot write,
// holding a file the user may) gets the file rewritten in place instead, with its room
// reserved before any byte changes.
#include "util/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

#include "util/settings_folder.h"

namespace tavro::util {

namespace {

constexpr qsizetype kMaxStringLength = 1024;  // characters a string read returns at most

// One line of the file as byte offsets: its text is [begin, end), its line ending (if
// any) runs from end to next.
struct Line {
  qsizetype begin = 0;
  qsizetype end = 0;
  qsizetype next = 0;
};

enum class Kind { kOther, kSection, kKey };

// What a line says: a section header, a key with its value, or anything else (blank
// lines, comments and lines the format does not define, which are left alone).
struct Parsed {
  Kind kind = Kind::kOther;
  QByteArray name;   // section or key name, trimmed
  QByteArray value;  // a key's value, trimmed, quotes still on
};

// Where a key is, or would go, in the file.
struct Location {
  bool sectionFound = false;
  std::optional<Line> key;      // the key's first line in the section
  QByteArray keyName;           // the key as the file spells it
  QByteArray value;             // its value, trimmed, quotes still on
  qsizetype insertAt = 0;       // after the section's last key line, or after its header
  bool insertNeedsEol = false;  // that line is the last of the file and has no line ending
};

Line lineAt(const QByteArray& data, qsizetype begin) {
  const qsizetype nl = data.indexOf('\n', begin);
  Line line;
  line.begin = begin;
  line.next = nl < 0 ? data.size() : nl + 1;
  line.end = nl < 0 ? data.size() : nl;
  if (line.end > begin && data.at(line.end - 1) == '\r') --line.end;
  return line;
}

Parsed parseLine(const QByteArray& data, const Line& line) {
  qsizetype begin = line.begin;
  // A UTF-8 byte order mark in front of the first line belongs to no name.
  if (begin == 0 && data.startsWith("\xEF\xBB\xBF")) begin = 3;
  const QByteArray text = data.mid(begin, std::max<qsizetype>(0, line.end - begin)).trimmed();
  Parsed parsed;
  if (text.isEmpty() || text.at(0) == ';' || text.at(0) == '#') return parsed;
  if (text.at(0) == '[') {
    const qsizetype close = text.indexOf(']');
    if (close < 0) return parsed;
    parsed.kind = Kind::kSection;
    parsed.name = text.mid(1, close - 1).trimmed();
    return parsed;
  }
  const qsizetype eq = text.indexOf('=');
  if (eq <= 0) return parsed;
  parsed.name = text.left(eq).trimmed();
  if (parsed.name.isEmpty()) return parsed;
  parsed.kind = Kind::kKey;
  parsed.value = text.mid(eq + 1).trimmed();
  return parsed;
}

bool sameName(const QByteArray& inFile, const QString& wanted) {
  return QString::fromUtf8(inFile).compare(wanted.trimmed(), Qt::CaseInsensitive) == 0;
}

// Finds the first section named `section` and, in it, the first line of `key`.
Location locate(const QByteArray& data, const QString& section, const QString& key) {
  Location loc;
  bool inSection = false;
  for (qsizetype pos = 0; pos < data.size();) {
    const Line line = lineAt(data, pos);
    pos = line.next;
    const Parsed parsed = parseLine(data, line);
    if (parsed.kind == Kind::kSection) {
      if (inSection) break;  // the end of the first matching section
      if (!sameName(parsed.name, section)) continue;
      inSection = loc.sectionFound = true;
    } else if (!inSection || parsed.kind != Kind::kKey) {
      continue;
    } else if (!loc.key && sameName(parsed.name, key)) {
      loc.key = line;
      loc.keyName = parsed.name;
      loc.value = parsed.value;
    }
    // The header and every key line of the section move the insertion point.
    loc.insertAt = line.next;
    // A last line without "\n" (it may still end in a lone "\r") needs one before a new line.
    loc.insertNeedsEol = line.next == data.size() && (line.next == 0 || data.at(line.next - 1) != '\n');
  }
  return loc;
}

// What is at the path and, for a regular file of at most kMaxFileSize bytes, its bytes.
struct Contents {
  SettingsFile::Status status = SettingsFile::Status::kMissing;
  QByteArray data;
};

// Reads the file only if it is a regular one of a sane size. Whatever else may stand at
// the path is never read: a device (/dev/zero, /dev/urandom) would grow memory without
// bound, and a pipe is opened without waiting for a writer and left alone.
Contents readContents(const QString& fileName) {
  using Status = SettingsFile::Status;
  Contents contents;
  const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    contents.status = errno == ENOENT || errno == ENOTDIR ? Status::kMissing : Status::kUnreadable;
    return contents;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    contents.status = Status::kUnreadable;
  } else if (!S_ISREG(st.st_mode)) {
    contents.status = Status::kNotAFile;
  } else if (st.st_size > SettingsFile::kMaxFileSize) {
    contents.status = Status::kTooLarge;
  } else {
    // One byte more than the file's size is asked for, to see it end; a file that grew
    // since fstat is read on up to one byte past the limit.
    QByteArray data(static_cast<qsizetype>(st.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    contents.status = Status::kReadable;
    for (;;) {
      if (got == data.size()) {
        if (got > SettingsFile::kMaxFileSize) break;
        data.resize(static_cast<qsizetype>(SettingsFile::kMaxFileSize) + 1);
      }
      const ssize_t n = ::read(fd, data.data() + got, static_cast<size_t>(data.size() - got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) contents.status = Status::kUnreadable;
      if (n <= 0) break;
      got += n;
    }
    if (got > SettingsFile::kMaxFileSize) contents.status = Status::kTooLarge;
    if (contents.status == Status::kReadable) {
      data.truncate(got);
      contents.data = std::move(data);
    }
  }
  ::close(fd);
  return contents;
}

// Whether an existing file may be replaced. Its write permission bits count even for a
// user who could override them (root), as a read-only file refuses writes on Windows.
bool mayReplace(const QString& fileName) {
  const QByteArray native = QFile::encodeName(fileName);
  struct stat st {};
  if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return ::access(native.constData(), W_OK) == 0;
}

// Rewrites an existing regular file in place with `content`. When the file grows, its new
// size is reserved first: a full disk or a size limit then refuses the write while the
// old bytes are still all there, and the file is cut back to them. Only once the room is
// there are the bytes written, the file cut to the new length and synced.
bool rewriteInPlace(const QString& fileName, const QByteArray& content) {
  const QByteArray native = QFile::encodeName(fileName);
  // Non-blocking, so that something put in the file's place meanwhile (a pipe) cannot
  // hold the write; it is then refused as no regular file.
  const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const off_t oldSize = st.st_size;
  const auto newSize = static_cast<off_t>(content.size());
  if (ok && newSize > oldSize && ::posix_fallocate(fd, 0, newSize) != 0) {
    ok = false;
    // Whatever part of the reservation was made goes again.
    while (::ftruncate(fd, oldSize) != 0 && errno == EINTR) {
    }
  }
  for (off_t done = 0; ok && done < newSize;) {
    const ssize_t n = ::pwrite(fd, content.constData() + done, static_cast<size_t>(newSize - done), done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += n;
  }
  if (ok && newSize < oldSize) ok = ::ftruncate(fd, newSize) == 0;
  if (ok) ok = ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  return ok;
}

// The line ending the file already uses (that of its first line); "\n" for a new file.
QByteArray lineEnding(const QByteArray& data) {
  const qsizetype nl = data.indexOf('\n');
  return nl > 0 && data.at(nl - 1) == '\r' ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

QString unquoted(QString value) {
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front()) {
    return value.mid(1, value.size() - 2);
  }
  return value;
}

// At most kMaxStringLength user-visible characters; a cut never splits one.
QString cutToLimit(const QString& text) {
  if (text.size() <= kMaxStringLength) return text;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype end = 0;
  for (qsizetype count = 0; count < kMaxStringLength; ++count) {
    end = finder.toNextBoundary();
    if (end < 0) return text;
  }
  return text.left(end);
}

int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// A whole value as an integer: optional sign and decimal digits, or 0x / 0X and up to 32
// bits of hexadecimal digits (read as two's complement). Anything else is no number.
std::optional<int> parseInteger(const QString& text) {
  if (text.size() > 2 && text.at(0) == u'0' && (text.at(1) == u'x' || text.at(1) == u'X')) {
    std::uint64_t v = 0;
    for (qsizetype i = 2; i < text.size(); ++i) {
      const int digit = hexDigit(text.at(i));
      if (digit < 0) return std::nullopt;
      v = v * 16 + static_cast<std::uint64_t>(digit);
      if (v > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<int>(static_cast<std::uint32_t>(v));
  }
  qsizetype i = 0;
  const bool negative = !text.isEmpty() && text.at(0) == u'-';
  if (!text.isEmpty() && (text.at(0) == u'-' || text.at(0) == u'+')) ++i;
  if (i == text.size()) return std::nullopt;
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text.at(i) < u'0' || text.at(i) > u'9') return std::nullopt;
    v = v * 10 + (text.at(i).unicode() - u'0');
    if (v > std::int64_t{1} << 31) return std::nullopt;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<int>(v);
}

// Names and values that would not survive as one line of the file.
bool fitsOnOneLine(const QString& section, const QString& key, const QString& value) {
  const auto breaksLine = [](const QString& s) { return s.contains(u'\n') || s.contains(u'\r'); };
  const QString k = key.trimmed();
  if (breaksLine(section) || breaksLine(key) || breaksLine(value)) return false;
  if (section.contains(u']') || k.isEmpty() || k.contains(u'=')) return false;
  return !(k.startsWith(u'[') || k.startsWith(u';') || k.startsWith(u'#'));
}

// The lock between processes around a write: an advisory lock on a file beside the
// settings file (its name with ".lock" added), which is never removed, so that every
// writer locks the same file. Where the folder takes no new file the settings file is
// rewritten in place, keeping its inode: the settings file itself is locked then. A lock
// that another process holds for longer than a write takes is waited for a while, then
// the write is refused.
class WriteLock {
 public:
  explicit WriteLock(const QString& fileName) {
    fd_ = ::open(QFile::encodeName(fileName + QStringLiteral(".lock")).constData(),
                 O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd_ < 0) fd_ = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // Nothing to lock: the write cannot go ahead either, and says so itself.
    if (fd_ < 0) {
      held_ = true;
      return;
    }
    constexpr int kWaitMs = 2000, kStepMs = 5;
    for (int waited = 0; !held_; waited += kStepMs) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
      } else if (errno != EWOULDBLOCK && errno != EINTR) {
        held_ = true;  // a file system without locks: as before there were any
      } else if (waited >= kWaitMs) {
        break;
      } else {
        ::usleep(kStepMs * 1000);
      }
    }
  }
  ~WriteLock() {
    if (fd_ >= 0) ::close(fd_);  // and with it the lock
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace

SettingsWriteError::SettingsWriteError(const QString& fileName)
    : std::runtime_error(("Unable to write to " + fileName).toStdString()) {}

SettingsFile::SettingsFile(QString fileName) : fileName_(std::move(fileName)) {}

SettingsFile::Status SettingsFile::status() const { return readContents(fileName_).status; }

QString SettingsFile::readString(const QString& section, const QString& key, const QString& def) const {
  const Contents contents = readContents(fileName_);
  if (contents.status != Status::kReadable) return cutToLimit(def);
  const Location loc = locate(contents.data, section, key);
  if (!loc.key) return cutToLimit(def);
  return cutToLimit(unquoted(QString::fromUtf8(loc.value)));
}

int SettingsFile::readInteger(const QString& section, const QString& key, int def) const {
  return parseInteger(readString(section, key, QString())).value_or(def);
}

bool SettingsFile::readBool(const QString& section, const QString& key, bool def) const {
  return readInteger(section, key, def ? 1 : 0) != 0;
}

QByteArray SettingsFile::withValue(const QByteArray& data, const QString& section, const QString& key,
                                   const QString& value) {
  const QByteArray eol = lineEnding(data);
  const QByteArray valueBytes = value.toUtf8();
  const Location loc = locate(data, section, key);
  if (loc.key) return data.left(loc.key->begin) + loc.keyName + '=' + valueBytes + data.mid(loc.key->end);
  const QByteArray line = key.trimmed().toUtf8() + '=' + valueBytes + eol;
  if (loc.sectionFound)
    return data.left(loc.insertAt) + (loc.insertNeedsEol ? eol : QByteArray()) + line +
           data.mid(loc.insertAt);
  QByteArray out = data;
  if (!out.isEmpty() && !out.endsWith('\n')) out += eol;
  return out + '[' + section.trimmed().toUtf8() + ']' + eol + line;
}

void SettingsFile::writeString(const QString& section, const QString& key, const QString& value) {
  // Never written, so never owed either.
  if (!fitsOnOneLine(section, key, value)) throw SettingsWriteError(fileName_);
  // The refused writes before this one are owed to the file: they go with it, and this
  // value goes after them (it wins over an owed value of the same key).
  const auto sameKey = [&](const Edit& e) {
    return e.section.trimmed().compare(section.trimmed(), Qt::CaseInsensitive) == 0 &&
           e.key.trimmed().compare(key.trimmed(), Qt::CaseInsensitive) == 0;
  };
  owed_.erase(std::remove_if(owed_.begin(), owed_.end(), sameKey), owed_.end());
  owed_.push_back(Edit{section, key, value});
  writeOwed();
  owed_.clear();
}

void SettingsFile::writeOwed() const {
  // The folder first: the lock lies in it.
  if (makesFolder_) makeSettingsFolder(QFileInfo(fileName_).path());
  // Another player may write the same file: each read, change and replace happens under
  // a lock between processes, so that neither replaces the file with a copy that lacks
  // the other's change.
  const WriteLock lock(fileName_);
  if (!lock.held()) throw SettingsWriteError(fileName_);

  QByteArray data;
  const bool exists = QFileInfo::exists(fileName_);
  if (exists) {
    if (!mayReplace(fileName_)) throw SettingsWriteError(fileName_);
    Contents current = readContents(fileName_);
    // A file that cannot be read (or is too large to be) cannot be rewritten without
    // losing its other keys.
    if (current.status != Status::kReadable) throw SettingsWriteError(fileName_);
    data = std::move(current.data);
  }
  QByteArray out = data;
  for (const Edit& e : owed_) out = withValue(out, e.section, e.key, e.value);

  // A file the reader would refuse is not written either.
  if (out.size() > kMaxFileSize) throw SettingsWriteError(fileName_);

  // The new content goes to a temporary file beside the old one, which is renamed over
  // it only once everything is written and synced; the old file's permissions are kept.
  // Unbuffered, so that a short write (a full disk) shows in write()'s count: through
  // the buffer, a short write at commit time would pass unnoticed and commit a
  // truncated file.
  QSaveFile file(fileName_);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    // The folder takes no new file, but the file itself may be writable: then it is
    // rewritten where it is. A file that does not exist yet cannot be made there.
    if (!exists || !rewriteInPlace(fileName_, out)) throw SettingsWriteError(fileName_);
    return;
  }
  if (file.write(out) != out.size()) {
    file.cancelWriting();
    throw SettingsWriteError(fileName_);
  }
  if (!file.commit()) throw SettingsWriteError(fileName_);
}

void SettingsFile::writeInteger(const QString& section, const QString& key, int value) {
  writeString(section, key, QString::number(value));
}

void SettingsFile::writeBool(const QString& section, const QString& key, bool value) {
  writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace tavro::util
