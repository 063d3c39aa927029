// The settings file: an INI file read and written with the semantics of the Windows
// private-profile functions. Every read reads the file, every write goes to the file at
// once (atomically: a new copy is written and renamed over the old one; where the folder
// takes no new file, the file is rewritten in place, its room reserved first).
#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <vector>

namespace tavro::util {

// Raised when a write is refused; its text is "Unable to write to <file name>".
class SettingsWriteError : public std::runtime_error {
 public:
  explicit SettingsWriteError(const QString& fileName);
};

class SettingsFile {
 public:
  // Only a regular file of at most this many bytes is read or written.
  static constexpr qint64 kMaxFileSize = 1 << 20;

  // What stands at the file's path. Anything but kReadable reads as all defaults;
  // writes refuse everything but kReadable and kMissing.
  enum class Status {
    kReadable,    // a regular file of at most kMaxFileSize bytes that could be read
    kMissing,     // nothing there (yet): a write creates the file
    kNotAFile,    // a folder, a device, a pipe, a socket
    kTooLarge,    // a regular file over kMaxFileSize, left as it is
    kUnreadable,  // the system refuses to read it
  };

  explicit SettingsFile(QString fileName);

  // From now on a write that finds the file's folder missing makes it first (as
  // makeSettingsFolder does), instead of being refused.
  void makeFolderOnWrite() { makesFolder_ = true; }

  const QString& fileName() const { return fileName_; }
  // Looks at the path now (the status is not kept), for the program to say why the
  // settings read as defaults.
  Status status() const;

  // Sections and keys match without regard to case; missing ones give `def`. A value in
  // matching quotes is read without them; at most 1024 characters are returned.
  QString readString(const QString& section, const QString& key, const QString& def) const;
  // The whole value as an optionally signed decimal, or hexadecimal after 0x; anything
  // else (empty, "abc", "12abc") gives `def`.
  int readInteger(const QString& section, const QString& key, int def) const;
  // An integer that is true when non-zero.
  bool readBool(const QString& section, const QString& key, bool def) const;

  // Each write changes only the key's line (or adds it) and throws SettingsWriteError
  // when the file cannot be written, and for names or values that cannot stand on one
  // line (a line break, a key with "=", a section with "]"), which are never written.
  // A value the system refused is owed to the file: it goes with the next write that
  // succeeds (unless that write sets the same key), so that the file ends up holding
  // every value the program set. Reads give what the file holds.
  // Writes from several processes are serialised by a lock on a file beside this one.
  void writeString(const QString& section, const QString& key, const QString& value);
  void writeInteger(const QString& section, const QString& key, int value);
  void writeBool(const QString& section, const QString& key, bool value);

 private:
  struct Edit {
    QString section;
    QString key;
    QString value;
  };
  // `data` with the key set to `value`: its line changed, or a line (and section) added.
  static QByteArray withValue(const QByteArray& data, const QString& section, const QString& key,
                              const QString& value);
  // Writes every owed edit, in order, in one replacement of the file.
  void writeOwed() const;

  QString fileName_;
  bool makesFolder_ = false;
  // Refused writes, oldest first; the last one is the write being made.
  std::vector<Edit> owed_;
};

}  // namespace tavro::util
