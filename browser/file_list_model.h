// FileListModel, the browser's file list: the files of one directory whose names match
// the audio mask, read on a thread of their own and read again when the directory
// changes, so that thousands of files coming or going never hold up the GUI thread.
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QFileSystemWatcher>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <vector>

namespace tavro::browser {

// One file of a listing: its name as shown, and its name as a path holds it, which keeps
// every byte of a name that is no valid UTF-8 (see util/file_names.h).
struct ListedFile {
  QString name;
  QString pathName;
  QByteArray bytes;
};

// What a directory holds, or why it could not be read.
struct Listing {
  enum class Outcome { Listed, Missing, Unreadable };
  Outcome outcome = Outcome::Listed;
  std::vector<ListedFile> files;  // sorted as the list shows them
};

// The regular files of `dir` (symbolic links followed, hidden files left out: their names
// begin with a dot) whose names end in one of
// `extensions` (lower case, without the dot), matched without regard to case, in the
// order a person sorts names (case aside, numbers by value). Runs on any thread.
Listing listAudioFiles(const QString& dir, const QStringList& extensions);

class FileListModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit FileListModel(const QStringList& extensions, QObject* parent = nullptr);
  ~FileListModel() override;

  // Lists `dir` (absolute) from now on; empty lists nothing.
  void setDirectory(const QString& dir);
  QString directory() const { return dir_; }
  // The number of files listed now (a row that says the folder cannot be read is none).
  int fileCount() const { return int(files_.size()); }
  // The file at `row`; nullptr past the end.
  const ListedFile* fileAt(int row) const;
  // The row of the file whose shown name is `name`; -1 when none.
  int rowOf(const QString& name) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The list's one row while the directory cannot be read.
  static QString unreadableText();

 signals:
  // A new listing of directory() is about to replace the rows.
  void aboutToRelist();
  // A listing of directory() arrived and is shown.
  void listed();
  // directory() no longer exists.
  void directoryMissing();

 private:
  void requestListing();
  void startListing();
  void apply(const QString& dir, unsigned generation, Listing listing);

  QStringList extensions_;
  QString dir_;
  std::vector<ListedFile> files_;
  bool unreadable_ = false;  // the list shows unreadableText() in place of files
  QFileSystemWatcher watcher_;
  // A change is read after a short pause, so that a burst of changes is read once.
  QTimer settle_;
  unsigned generation_ = 0;  // counts setDirectory calls: a listing of an older one is dropped
  bool listing_ = false;     // a listing runs
  bool listAgain_ = false;   // the directory changed while it ran
  std::vector<class QThread*> threads_;
};

}  // namespace tavro::browser
