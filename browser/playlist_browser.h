// PlaylistBrowser, the playlist browser: a tool window with a drive box, a directory list and a
// file list of the audio files of the chosen directory. The window starts hidden and many
// runs never show it: its controls are built the first time it is shown.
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
class FileListModel;

class PlaylistBrowser : public QWidget {
  Q_OBJECT
 public:
  explicit PlaylistBrowser(QWidget* parent = nullptr);
  ~PlaylistBrowser() override;

  // The file name patterns the file list shows, matched without regard to case.
  static QStringList audioMask();

  // Handlers, named as the controls and events they serve.
  void requestClose();
  void chooseFile(const QModelIndex& index);

  // The directory whose files fileList lists (absolute, without trailing separator except
  // for the root).
  QString directory() const { return dir_; }
  // The root of the drive chosen in driveBox.
  QString drive() const { return drive_; }
  // Shows `dir`: its drive in driveBox, its branch in directoryTree, its files in fileList. False, and
  // nothing changes, when `dir` is not an existing directory. Before the window is first
  // shown it only takes the directory down.
  bool setDirectory(const QString& dir);
  // Reads the mounted volumes into driveBox again, keeping the chosen drive when it is still
  // there; nothing before the window is first shown.
  void refreshDrives();
  // The full path of the file at `row` of fileList; empty past the end.
  QString fileAt(int row) const;
  // The number of files fileList lists now; none while the window is hidden.
  int fileCount() const;

  // Makes the controls before the window is first shown.
  void setVisible(bool visible) override;

  // The controls, named as on the form; null until the window is first shown.
  QWidget* treePanel = nullptr;
  QComboBox* driveBox = nullptr;
  QTreeView* directoryTree = nullptr;
  QSplitter* splitter = nullptr;
  QListView* fileList = nullptr;
  QWidget* buttonBar = nullptr;
  QFrame* bevel = nullptr;
  QToolButton* closeButton = nullptr;

 signals:
  // A file was double-clicked: its full path (a name that is no valid UTF-8 with its
  // bytes kept, as tavro::util::fileNameBytes gives them back).
  void fileChosen(const QString& path);
  // The "Cerrar" button was clicked.
  void closeRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Makes the controls, once.
  void buildControls();
  void driveChosen(int index);
  void directoryChosen(const QModelIndex& current);
  void buildModels();
  void dropModels();
  // Shows drive_, its branch down to dir_ and dir_'s files in the models.
  void showDirectory();
  // Expands directoryTree down to dir_, makes it current and scrolls it into view.
  void revealDirectory();
  void showFiles(const QString& dir);
  // The shown directory is gone: shows the nearest directory above it that exists.
  void showNearestParent();
  int driveItem(const QString& root) const;

  QFileSystemModel* dirModel_ = nullptr;
  tavro::browser::DirBranchModel* dirBranch_ = nullptr;
  tavro::browser::FileListModel* fileModel_ = nullptr;
  QString drive_;
  QString shownDrive_;  // the drive the directory model is rooted at
  QString dir_;
  QString keptFile_;           // fileList's current file across a new listing or a hide
  int keptScroll_ = 0;         // and how far it was scrolled
  bool keepRevealed_ = false;  // bring dir_ back into view as the tree fills in
  bool revealQueued_ = false;
  bool fitQueued_ = false;  // the tree's column is to be fitted to its rows
  bool quitting_ = false;
};

}  // namespace tavro::browser
