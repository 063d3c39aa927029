// TDList, the playlist browser: a tool window with a drive box, a directory list and a
// file list of the audio files of the chosen directory.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QFileSystemModel;
class QFrame;
class QListView;
class QModelIndex;
class QSplitter;
class QToolButton;
class QTreeView;

namespace tavro::browser {
class DirBranchModel;
}

class TDList : public QWidget {
  Q_OBJECT
 public:
  explicit TDList(QWidget* parent = nullptr);
  ~TDList() override;

  // The file name patterns the file list shows, matched without regard to case.
  static QStringList AudioMask();

  // Handlers, named as the controls and events they serve.
  void FormCreate();
  void ClosebClick();
  void FLBDblClick(const QModelIndex& index);

  // The directory whose files FLB lists (absolute, without trailing separator except
  // for the root).
  QString Directory() const { return dir_; }
  // The root of the drive chosen in DCB.
  QString Drive() const { return drive_; }
  // Shows `dir`: its drive in DCB, its branch in DLB, its files in FLB. False, and
  // nothing changes, when `dir` is not an existing directory.
  bool SetDirectory(const QString& dir);
  // Reads the mounted volumes into DCB again, keeping the chosen drive when it is still
  // there.
  void RefreshDrives();
  // The full path of the file at `row` of FLB; empty past the end.
  QString FileAt(int row) const;
  // The number of files FLB lists now; none while the window is hidden.
  int FileCount() const;

  // The controls, named as on the form.
  QWidget* Panel2 = nullptr;
  QComboBox* DCB = nullptr;
  QTreeView* DLB = nullptr;
  QSplitter* Splitter1 = nullptr;
  QListView* FLB = nullptr;
  QWidget* Panel1 = nullptr;
  QFrame* Bevel1 = nullptr;
  QToolButton* Closeb = nullptr;

 signals:
  // A file was double-clicked: its full path.
  void FileChosen(const QString& path);
  // The "Cerrar" button was clicked.
  void CloseClicked();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void DCBChange(int index);
  void DLBChange(const QModelIndex& current);
  void BuildModels();
  void DropModels();
  // Shows drive_, its branch down to dir_ and dir_'s files in the models.
  void ShowDirectory();
  // Expands DLB down to dir_, makes it current and scrolls it into view.
  void RevealDirectory();
  void ShowFiles(const QString& dir);
  int DriveItem(const QString& root) const;

  QFileSystemModel* dirModel_ = nullptr;
  tavro::browser::DirBranchModel* dirBranch_ = nullptr;
  QFileSystemModel* fileModel_ = nullptr;
  QString drive_;
  QString shownDrive_;  // the drive the directory model is rooted at
  QString dir_;
  QString keptFile_;           // FLB's current file when the window was hidden
  bool keepRevealed_ = false;  // bring dir_ back into view as the tree fills in
  bool revealQueued_ = false;
  bool quitting_ = false;
};

// The one browser window.
extern TDList* DList;
