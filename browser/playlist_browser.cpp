// The playlist browser: the drive box lists the mounted volumes, the directory list
// shows the chosen volume's tree and the file list the audio files of the chosen
// directory. The window is only ever hidden, so what the user chose stays while the
// program runs; its controls are made when it is first shown, and what the folders hold
// is read only while it is shown.
#include "browser/playlist_browser.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QListView>
#include <QScrollBar>
#include <QSplitter>
#include <QStorageInfo>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "browser/directory_views.h"
#include "browser/file_list_model.h"
#include "browser/tool_window.h"
#include "util/formats.h"

namespace tavro::browser {
namespace {

constexpr int kDesignWidth = 340;
constexpr int kDesignHeight = 199;
constexpr int kTreePanelWidth = 145;
constexpr int kSplitterWidth = 2;
constexpr int kButtonBarHeight = 24;
constexpr int kBevelHeight = 2;
constexpr int kDirItemHeight = 16;
constexpr int kFileItemHeight = 13;

// An absolute, clean path for a directory; empty when it is none.
QString existingDirectoryPath(const QString& dir) {
  const QFileInfo info(dir);
  if (dir.isEmpty() || !info.isDir()) return {};
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

QStringList PlaylistBrowser::audioMask() { return tavro::util::playableWildcards(); }

PlaylistBrowser::PlaylistBrowser(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("playlistBrowser"));
  setWindowTitle(QStringLiteral("Play List"));
  // A tool window with a title bar and no close, minimise or maximise box.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  QFont small = font();
  small.setPixelSize(11);
  setFont(small);
  resize(tavro::browser::kDesignWidth, tavro::browser::kDesignHeight);
  setDirectory(QDir::currentPath());
}

PlaylistBrowser::~PlaylistBrowser() = default;

void PlaylistBrowser::setVisible(bool visible) {
  // Made on a hidden window, the controls are shown with it.
  if (visible) buildControls();
  QWidget::setVisible(visible);
}

// The controls cost the start of a program that may never show them (their layout asks
// for the font's metrics, which reads every font installed): they are made when the
// window is first shown, and kept from then on.
void PlaylistBrowser::buildControls() {
  if (splitter != nullptr) return;
  namespace b = tavro::browser;
  splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("splitter"));
  splitter->setHandleWidth(b::kSplitterWidth);
  splitter->setChildrenCollapsible(false);

  treePanel = new QWidget(splitter);
  treePanel->setObjectName(QStringLiteral("treePanel"));
  driveBox = new QComboBox(treePanel);
  driveBox->setObjectName(QStringLiteral("driveBox"));
  directoryTree = new QTreeView(treePanel);
  directoryTree->setObjectName(QStringLiteral("directoryTree"));
  auto* treePanelLayout = new QVBoxLayout(treePanel);
  treePanelLayout->setContentsMargins(0, 0, 0, 0);
  treePanelLayout->setSpacing(0);
  treePanelLayout->addWidget(driveBox);
  treePanelLayout->addWidget(directoryTree, 1);

  fileList = new QListView(splitter);
  fileList->setObjectName(QStringLiteral("fileList"));

  splitter->addWidget(treePanel);
  splitter->addWidget(fileList);
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({b::kTreePanelWidth, b::kDesignWidth - b::kTreePanelWidth - b::kSplitterWidth});
  splitter->handle(1)->setCursor(Qt::SplitHCursor);

  buttonBar = new QWidget(this);
  buttonBar->setObjectName(QStringLiteral("buttonBar"));
  buttonBar->setFixedHeight(b::kButtonBarHeight);
  bevel = new QFrame(buttonBar);
  bevel->setObjectName(QStringLiteral("bevel"));
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  bevel->setFixedHeight(b::kBevelHeight);
  closeButton = new QToolButton(buttonBar);
  closeButton->setObjectName(QStringLiteral("closeButton"));
  closeButton->setText(QStringLiteral("Cerrar"));
  closeButton->setAutoRaise(true);
  closeButton->setFixedSize(52, 21);
  auto* buttonBarLayout = new QVBoxLayout(buttonBar);
  buttonBarLayout->setContentsMargins(0, 0, 0, 0);
  buttonBarLayout->setSpacing(0);
  buttonBarLayout->addWidget(bevel);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->addStretch(1);
  buttonRow->addWidget(closeButton);
  buttonBarLayout->addLayout(buttonRow);
  buttonBarLayout->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(splitter, 1);
  layout->addWidget(buttonBar);

  directoryTree->setHeaderHidden(true);
  // A narrow panel and deep trees: small steps, and whole names that scroll sideways.
  directoryTree->setIndentation(12);
  directoryTree->header()->setStretchLastSection(false);
  directoryTree->setItemDelegate(new b::RowDelegate(b::kDirItemHeight, true, this));
  directoryTree->setUniformRowHeights(true);
  fileList->setItemDelegate(new b::RowDelegate(b::kFileItemHeight, false, this));
  fileList->setUniformItemSizes(true);
  fileList->setEditTriggers(QAbstractItemView::NoEditTriggers);

  connect(driveBox, &QComboBox::activated, this, &PlaylistBrowser::driveChosen);
  connect(fileList, &QListView::doubleClicked, this, &PlaylistBrowser::chooseFile);
  connect(closeButton, &QToolButton::clicked, this, &PlaylistBrowser::requestClose);

  // The user takes the tree in hand with the mouse, the wheel or the keys: from then on it
  // is no longer brought back to the current directory (eventFilter).
  for (QObject* part :
       {static_cast<QObject*>(directoryTree), static_cast<QObject*>(directoryTree->viewport()),
        static_cast<QObject*>(directoryTree->verticalScrollBar()),
        static_cast<QObject*>(directoryTree->horizontalScrollBar())}) {
    part->installEventFilter(this);
  }
}

void PlaylistBrowser::requestClose() { emit closeRequested(); }

void PlaylistBrowser::chooseFile(const QModelIndex& index) {
  if (!index.isValid() || fileModel_ == nullptr || index.model() != fileModel_) return;
  const tavro::browser::ListedFile* file = fileModel_->fileAt(index.row());
  if (file != nullptr) emit fileChosen(QDir(dir_).filePath(file->pathName));
}

bool PlaylistBrowser::setDirectory(const QString& dir) {
  const QString path = tavro::browser::existingDirectoryPath(dir);
  if (path.isEmpty()) return false;
  QString root = QStorageInfo(path).rootPath();
  if (root.isEmpty() || (root != path && !tavro::browser::isInside(path, root))) root = QStringLiteral("/");
  drive_ = root;
  dir_ = path;
  if (driveBox != nullptr) {
    if (driveItem(root) < 0) driveBox->addItem(root, root);
    driveBox->setCurrentIndex(driveItem(root));
  }
  if (fileModel_ != nullptr) showDirectory();
  return true;
}

void PlaylistBrowser::refreshDrives() {
  if (driveBox == nullptr) return;
  QStringList roots;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    // Bind mounts of single files show up as volumes too; only directories are drives.
    if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir())
      roots << volume.rootPath();
  }
  if (!drive_.isEmpty() && QFileInfo(drive_).isDir() && !roots.contains(drive_)) roots << drive_;
  roots.removeDuplicates();
  std::sort(roots.begin(), roots.end());
  driveBox->clear();
  for (const QString& root : roots) driveBox->addItem(root, root);
  const int chosen = driveItem(drive_);
  if (chosen >= 0) driveBox->setCurrentIndex(chosen);
}

QString PlaylistBrowser::fileAt(int row) const {
  const tavro::browser::ListedFile* file = fileModel_ != nullptr ? fileModel_->fileAt(row) : nullptr;
  return file != nullptr ? QDir(dir_).filePath(file->pathName) : QString();
}

int PlaylistBrowser::fileCount() const { return fileModel_ != nullptr ? fileModel_->fileCount() : 0; }

void PlaylistBrowser::closeEvent(QCloseEvent* event) {
  if (quitting_ || QCoreApplication::closingDown()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void PlaylistBrowser::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Called before the window is mapped.
  if (!event->spontaneous()) {
    tavro::browser::skipTaskbar(*this);
    tavro::browser::offerNoMaximise(*this);
  }
  // The browser refuses every close request, except the one that comes with the end of
  // the program: Qt asks every visible window to close before it quits. The quit is an
  // event of the application object, which only a filter on that object sees, and that
  // filter sees every event of the program: it is there only while the window is shown.
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->installEventFilter(this);
  // Volumes come and go and directories vanish while the window is hidden.
  refreshDrives();
  if (!dir_.isEmpty() && !QFileInfo(dir_).isDir()) showNearestParent();
  buildModels();
}

void PlaylistBrowser::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Minimised by the window manager it is still a shown window, which the quit asks.
  if (!event->spontaneous() && QCoreApplication::instance() != nullptr)
    QCoreApplication::instance()->removeEventFilter(this);
  dropModels();
}

// The file system models live only while the window is shown: each holds a thread that
// reads directories and a watch on every directory it has listed, which a hidden window
// has no use for, and a window shown again lists what the folders hold now.
void PlaylistBrowser::buildModels() {
  if (fileModel_ != nullptr) return;
  dirModel_ = new QFileSystemModel(this);
  dirModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  dirModel_->setReadOnly(true);
  dirBranch_ = new DirBranchModel(this);
  dirBranch_->setSourceModel(dirModel_);
  QItemSelectionModel* oldDirs = directoryTree->selectionModel();
  directoryTree->setModel(dirBranch_);
  delete oldDirs;
  for (int column = 1; column < dirModel_->columnCount(); ++column) directoryTree->hideColumn(column);
  // The column is fitted to the rows once the model has changed, never while it changes:
  // ResizeToContents measures every shown row whenever the current row moves, which the
  // view does from inside the removal of a deleted folder's rows, where the sort proxy
  // has already let go of the rows below it (a crash in Qt).
  directoryTree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
  const auto fit = [this] {
    if (fitQueued_) return;
    fitQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      fitQueued_ = false;
      if (dirBranch_ != nullptr) directoryTree->resizeColumnToContents(0);
    });
  };
  connect(dirBranch_, &QAbstractItemModel::rowsInserted, this, fit);
  connect(dirBranch_, &QAbstractItemModel::rowsRemoved, this, fit);
  connect(dirBranch_, &QAbstractItemModel::layoutChanged, this, fit);
  connect(dirBranch_, &QAbstractItemModel::modelReset, this, fit);
  connect(dirBranch_, &QAbstractItemModel::dataChanged, this, fit);
  connect(directoryTree, &QTreeView::expanded, dirBranch_, fit);
  connect(directoryTree, &QTreeView::collapsed, dirBranch_, fit);
  connect(directoryTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { directoryChosen(current); });

  QStringList extensions;
  for (const QString& pattern : audioMask()) extensions << pattern.mid(2).toLower();  // "*.xm" -> "xm"
  fileModel_ = new tavro::browser::FileListModel(extensions, this);
  QItemSelectionModel* oldFiles = fileList->selectionModel();
  fileList->setModel(fileModel_);
  delete oldFiles;
  // Each listing replaces the list: the current file and the scroll position stay (the
  // file that was current when the window was hidden is current again once read).
  connect(fileModel_, &tavro::browser::FileListModel::aboutToRelist, this, [this] {
    const QModelIndex current = fileList->currentIndex();
    const tavro::browser::ListedFile* file = current.isValid() ? fileModel_->fileAt(current.row()) : nullptr;
    if (file != nullptr) keptFile_ = file->name;
    if (fileModel_->rowCount() > 0) keptScroll_ = fileList->verticalScrollBar()->value();
  });
  connect(fileModel_, &tavro::browser::FileListModel::listed, this, [this] {
    const int row = keptFile_.isEmpty() ? -1 : fileModel_->rowOf(keptFile_);
    if (row >= 0) fileList->setCurrentIndex(fileModel_->index(row));
    fileList->verticalScrollBar()->setValue(keptScroll_);
  });
  connect(fileModel_, &tavro::browser::FileListModel::directoryMissing, this,
          [this] { showNearestParent(); });
  // The model lists directories on a thread of its own and sorts what it has listed on
  // a timer: each batch that arrives above the current directory pushes it down, and
  // each folder that goes away above it pulls it up (or, below it, shortens the tree so
  // far that the view scrolls back), so it is brought back into view after each, until
  // the user takes the tree in hand.
  const auto follow = [this] {
    if (!keepRevealed_ || revealQueued_) return;
    revealQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      revealQueued_ = false;
      if (keepRevealed_ && dirModel_ != nullptr) revealDirectory();
    });
  };
  connect(dirBranch_, &QAbstractItemModel::rowsInserted, this, follow);
  connect(dirBranch_, &QAbstractItemModel::rowsRemoved, this, follow);
  connect(dirBranch_, &QAbstractItemModel::layoutChanged, this, follow);
  shownDrive_.clear();
  if (!dir_.isEmpty()) showDirectory();
}

void PlaylistBrowser::dropModels() {
  if (fileModel_ == nullptr) return;
  const QModelIndex current = fileList->currentIndex();
  const tavro::browser::ListedFile* file = current.isValid() ? fileModel_->fileAt(current.row()) : nullptr;
  keptFile_ = file != nullptr ? file->name : QString();
  keptScroll_ = 0;
  // The views fall back to an empty model of their own; the selection models that
  // served the dropped ones go with them.
  QItemSelectionModel* dirs = directoryTree->selectionModel();
  directoryTree->setModel(nullptr);
  delete dirs;
  QItemSelectionModel* files = fileList->selectionModel();
  fileList->setModel(nullptr);
  delete files;
  delete dirBranch_;
  delete dirModel_;
  delete fileModel_;
  dirBranch_ = nullptr;
  dirModel_ = nullptr;
  fileModel_ = nullptr;
}

// Watches for the quit while the window is shown (a filter on the application object is
// handed every event of the program), and the parts of the directory tree for the user's
// hand.
bool PlaylistBrowser::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Quit && watched == QCoreApplication::instance()) {
    quitting_ = true;
  } else if (keepRevealed_ &&
             (type == QEvent::MouseButtonPress || type == QEvent::Wheel || type == QEvent::KeyPress)) {
    for (const QObject* part :
         {static_cast<QObject*>(directoryTree), static_cast<QObject*>(directoryTree->viewport()),
          static_cast<QObject*>(directoryTree->verticalScrollBar()),
          static_cast<QObject*>(directoryTree->horizontalScrollBar())}) {
      if (watched == part) keepRevealed_ = false;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void PlaylistBrowser::driveChosen(int index) {
  const QString root = driveBox->itemData(index).toString();
  if (!QFileInfo(root).isDir()) {
    // The volume went away since the list was read.
    refreshDrives();
    return;
  }
  setDirectory(root);
}

void PlaylistBrowser::directoryChosen(const QModelIndex& current) {
  if (dirModel_ == nullptr) return;
  // The tree moves on to the next directory when the shown one is deleted: the browser
  // goes up instead.
  if (!dir_.isEmpty() && !QFileInfo(dir_).isDir()) {
    showNearestParent();
    return;
  }
  if (!current.isValid()) return;
  const QString path = dirModel_->filePath(dirBranch_->mapToSource(current));
  if (path != dir_ && QFileInfo(path).isDir()) showFiles(path);
}

void PlaylistBrowser::showDirectory() {
  if (drive_ != shownDrive_) {
    shownDrive_ = drive_;
    dirModel_->setRootPath(drive_);
    dirBranch_->setDrive(drive_);
    directoryTree->setRootIndex(dirBranch_->mapFromSource(dirModel_->index(drive_).parent()));
  }
  keepRevealed_ = true;
  revealDirectory();
  showFiles(dir_);
}

void PlaylistBrowser::revealDirectory() {
  const QModelIndex item = dirBranch_->mapFromSource(dirModel_->index(dir_));
  if (!item.isValid()) return;
  for (QModelIndex up = item.parent(); up.isValid(); up = up.parent()) directoryTree->expand(up);
  directoryTree->setCurrentIndex(item);
  directoryTree->scrollTo(item);
}

void PlaylistBrowser::showFiles(const QString& dir) {
  if (dir != dir_) {
    keptFile_.clear();
    keptScroll_ = 0;
  }
  dir_ = dir;
  fileModel_->setDirectory(dir);
}

void PlaylistBrowser::showNearestParent() {
  QString up = dir_;
  while (!up.isEmpty() && up != u'/' && !QFileInfo(up).isDir()) up = QFileInfo(up).path();
  if (!setDirectory(up)) setDirectory(QDir::rootPath());
}

int PlaylistBrowser::driveItem(const QString& root) const {
  return root.isEmpty() || driveBox == nullptr ? -1 : driveBox->findData(root);
}

}  // namespace tavro::browser
