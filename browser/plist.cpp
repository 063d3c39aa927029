// The playlist browser: the drive box lists the mounted volumes, the directory list
// shows the chosen volume's tree and the file list the audio files of the chosen
// directory. The window is only ever hidden, so what the user chose stays while the
// program runs; what the folders hold is read only while it is shown.
#include "browser/plist.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QListView>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStorageInfo>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

TDList* DList = nullptr;

namespace tavro::browser {
namespace {

// Whether `path` lies inside the directory `dir` (not equal to it).
bool IsInside(const QString& path, const QString& dir) {
  if (dir == u'/') return path.size() > 1 && path.startsWith(u'/');
  return path.size() > dir.size() && path.startsWith(dir) && path[dir.size()] == u'/';
}

}  // namespace

// The directory tree of one drive: of the file system model's rows it keeps the drive's
// root, what lies below it, and the directories above it (so that the tree can be rooted
// at the root's parent and show the root itself as its one top item).
class DirBranchModel final : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

  void SetDrive(const QString& root) {
    drive_ = root;
    invalidateFilter();
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const auto* fs = static_cast<const QFileSystemModel*>(sourceModel());
    const QString path = fs->filePath(fs->index(row, 0, parent));
    return path == drive_ || IsInside(path, drive_) || IsInside(drive_, path);
  }

 private:
  QString drive_;
};

namespace {

// Rows of one fixed height; the file list shows names only, as a file list box does.
class RowDelegate final : public QStyledItemDelegate {
 public:
  RowDelegate(int height, bool icons, QObject* parent)
      : QStyledItemDelegate(parent), height_(height), icons_(icons) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!icons_) option->features &= ~QStyleOptionViewItem::HasDecoration;
  }

 private:
  int height_;
  bool icons_;
};

constexpr int kDesignWidth = 340;
constexpr int kDesignHeight = 199;
constexpr int kPanel2Width = 145;
constexpr int kSplitterWidth = 2;
constexpr int kPanel1Height = 24;
constexpr int kBevelHeight = 2;
constexpr int kDirItemHeight = 16;
constexpr int kFileItemHeight = 13;

// An absolute, clean path for a directory; empty when it is none.
QString DirectoryPath(const QString& dir) {
  const QFileInfo info(dir);
  if (dir.isEmpty() || !info.isDir()) return {};
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace
}  // namespace tavro::browser

using tavro::browser::DirBranchModel;

QStringList TDList::AudioMask() {
  return {QStringLiteral("*.mo3"), QStringLiteral("*.xm"),  QStringLiteral("*.mod"), QStringLiteral("*.s3m"),
          QStringLiteral("*.it"),  QStringLiteral("*.mtm"), QStringLiteral("*.wav"), QStringLiteral("*.mp1"),
          QStringLiteral("*.mp2"), QStringLiteral("*.mp3")};
}

TDList::TDList(QWidget* parent) : QWidget(parent) {
  DList = this;
  namespace b = tavro::browser;
  setObjectName(QStringLiteral("DList"));
  setWindowTitle(QStringLiteral("Play List"));
  // A tool window with a title bar and no close, minimise or maximise box.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  QFont small = font();
  small.setPixelSize(11);
  setFont(small);
  resize(b::kDesignWidth, b::kDesignHeight);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setHandleWidth(b::kSplitterWidth);
  Splitter1->setChildrenCollapsible(false);

  Panel2 = new QWidget(Splitter1);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  DCB = new QComboBox(Panel2);
  DCB->setObjectName(QStringLiteral("DCB"));
  DLB = new QTreeView(Panel2);
  DLB->setObjectName(QStringLiteral("DLB"));
  auto* panel2Layout = new QVBoxLayout(Panel2);
  panel2Layout->setContentsMargins(0, 0, 0, 0);
  panel2Layout->setSpacing(0);
  panel2Layout->addWidget(DCB);
  panel2Layout->addWidget(DLB, 1);

  FLB = new QListView(Splitter1);
  FLB->setObjectName(QStringLiteral("FLB"));

  Splitter1->addWidget(Panel2);
  Splitter1->addWidget(FLB);
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({b::kPanel2Width, b::kDesignWidth - b::kPanel2Width - b::kSplitterWidth});
  Splitter1->handle(1)->setCursor(Qt::SplitHCursor);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(b::kPanel1Height);
  Bevel1 = new QFrame(Panel1);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setFixedHeight(b::kBevelHeight);
  Closeb = new QToolButton(Panel1);
  Closeb->setObjectName(QStringLiteral("Closeb"));
  Closeb->setText(QStringLiteral("Cerrar"));
  Closeb->setAutoRaise(true);
  Closeb->setFixedSize(52, 21);
  auto* panel1Layout = new QVBoxLayout(Panel1);
  panel1Layout->setContentsMargins(0, 0, 0, 0);
  panel1Layout->setSpacing(0);
  panel1Layout->addWidget(Bevel1);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->addStretch(1);
  buttonRow->addWidget(Closeb);
  panel1Layout->addLayout(buttonRow);
  panel1Layout->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Splitter1, 1);
  layout->addWidget(Panel1);

  DLB->setHeaderHidden(true);
  // A narrow panel and deep trees: small steps, and whole names that scroll sideways.
  DLB->setIndentation(12);
  DLB->header()->setStretchLastSection(false);
  DLB->setItemDelegate(new b::RowDelegate(b::kDirItemHeight, true, this));
  DLB->setUniformRowHeights(true);
  FLB->setItemDelegate(new b::RowDelegate(b::kFileItemHeight, false, this));
  FLB->setUniformItemSizes(true);
  FLB->setEditTriggers(QAbstractItemView::NoEditTriggers);

  connect(DCB, &QComboBox::activated, this, &TDList::DCBChange);
  connect(FLB, &QListView::doubleClicked, this, &TDList::FLBDblClick);
  connect(Closeb, &QToolButton::clicked, this, &TDList::ClosebClick);

  // The browser refuses every close request, except the one that comes with the end of
  // the program: Qt asks every visible window to close before it quits.
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->installEventFilter(this);

  FormCreate();
}

TDList::~TDList() {
  if (DList == this) DList = nullptr;
}

void TDList::FormCreate() {
  RefreshDrives();
  SetDirectory(QDir::currentPath());
}

void TDList::ClosebClick() { emit CloseClicked(); }

void TDList::FLBDblClick(const QModelIndex& index) {
  if (!index.isValid() || fileModel_ == nullptr || index.model() != fileModel_ || fileModel_->isDir(index))
    return;
  emit FileChosen(QDir(dir_).filePath(fileModel_->fileName(index)));
}

bool TDList::SetDirectory(const QString& dir) {
  const QString path = tavro::browser::DirectoryPath(dir);
  if (path.isEmpty()) return false;
  QString root = QStorageInfo(path).rootPath();
  if (root.isEmpty() || (root != path && !tavro::browser::IsInside(path, root))) root = QStringLiteral("/");
  if (DriveItem(root) < 0) DCB->addItem(root, root);
  DCB->setCurrentIndex(DriveItem(root));
  drive_ = root;
  dir_ = path;
  if (fileModel_ != nullptr) ShowDirectory();
  return true;
}

void TDList::RefreshDrives() {
  QStringList roots;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    // Bind mounts of single files show up as volumes too; only directories are drives.
    if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir())
      roots << volume.rootPath();
  }
  if (!drive_.isEmpty() && QFileInfo(drive_).isDir() && !roots.contains(drive_)) roots << drive_;
  roots.removeDuplicates();
  std::sort(roots.begin(), roots.end());
  DCB->clear();
  for (const QString& root : roots) DCB->addItem(root, root);
  const int chosen = DriveItem(drive_);
  if (chosen >= 0) DCB->setCurrentIndex(chosen);
}

QString TDList::FileAt(int row) const {
  if (fileModel_ == nullptr) return {};
  const QModelIndex index = fileModel_->index(row, 0, FLB->rootIndex());
  if (!index.isValid()) return {};
  return QDir(dir_).filePath(fileModel_->fileName(index));
}

int TDList::FileCount() const {
  return fileModel_ != nullptr && FLB->rootIndex().isValid() ? fileModel_->rowCount(FLB->rootIndex()) : 0;
}

void TDList::closeEvent(QCloseEvent* event) {
  if (quitting_ || QCoreApplication::closingDown()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void TDList::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Volumes come and go and directories vanish while the window is hidden.
  RefreshDrives();
  if (!dir_.isEmpty() && !QFileInfo(dir_).isDir()) {
    QString up = dir_;
    while (!up.isEmpty() && !QFileInfo(up).isDir() && up != u'/') up = QFileInfo(up).path();
    if (!SetDirectory(up)) SetDirectory(QDir::rootPath());
  }
  BuildModels();
}

void TDList::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  DropModels();
}

// The file system models live only while the window is shown: each holds a thread that
// reads directories and a watch on every directory it has listed, which a hidden window
// has no use for, and a window shown again lists what the folders hold now.
void TDList::BuildModels() {
  if (fileModel_ != nullptr) return;
  dirModel_ = new QFileSystemModel(this);
  dirModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  dirModel_->setReadOnly(true);
  dirBranch_ = new DirBranchModel(this);
  dirBranch_->setSourceModel(dirModel_);
  QItemSelectionModel* oldDirs = DLB->selectionModel();
  DLB->setModel(dirBranch_);
  delete oldDirs;
  for (int column = 1; column < dirModel_->columnCount(); ++column) DLB->hideColumn(column);
  DLB->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  connect(DLB->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { DLBChange(current); });

  fileModel_ = new QFileSystemModel(this);
  fileModel_->setFilter(QDir::Files | QDir::NoDotAndDotDot);
  fileModel_->setNameFilters(AudioMask());
  fileModel_->setNameFilterDisables(false);
  fileModel_->setReadOnly(true);
  QItemSelectionModel* oldFiles = FLB->selectionModel();
  FLB->setModel(fileModel_);
  delete oldFiles;
  // The file that was current when the window was hidden is current again once its
  // directory has been read.
  connect(fileModel_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
    if (keptFile_.isEmpty() || loaded != dir_) return;
    const QModelIndex index = fileModel_->index(QDir(dir_).filePath(keptFile_));
    keptFile_.clear();
    if (index.isValid() && index.parent() == FLB->rootIndex()) {
      FLB->setCurrentIndex(index);
      FLB->scrollTo(index);
    }
  });
  // The model lists directories on a thread of its own and sorts what it has listed on
  // a timer: each batch that arrives above the current directory pushes it down, so it
  // is brought back into view after each, until the user takes the tree in hand.
  const auto follow = [this] {
    if (!keepRevealed_ || revealQueued_) return;
    revealQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      revealQueued_ = false;
      if (keepRevealed_ && dirModel_ != nullptr) RevealDirectory();
    });
  };
  connect(dirBranch_, &QAbstractItemModel::rowsInserted, this, follow);
  connect(dirBranch_, &QAbstractItemModel::layoutChanged, this, follow);
  shownDrive_.clear();
  if (!dir_.isEmpty()) ShowDirectory();
}

void TDList::DropModels() {
  if (fileModel_ == nullptr) return;
  const QModelIndex current = FLB->currentIndex();
  keptFile_ = current.isValid() ? fileModel_->fileName(current) : QString();
  // The views fall back to an empty model of their own; the selection models that
  // served the dropped ones go with them.
  QItemSelectionModel* dirs = DLB->selectionModel();
  DLB->setModel(nullptr);
  delete dirs;
  QItemSelectionModel* files = FLB->selectionModel();
  FLB->setModel(nullptr);
  delete files;
  delete dirBranch_;
  delete dirModel_;
  delete fileModel_;
  dirBranch_ = nullptr;
  dirModel_ = nullptr;
  fileModel_ = nullptr;
}

bool TDList::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) quitting_ = true;
  if (keepRevealed_ && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel ||
                        event->type() == QEvent::KeyPress)) {
    for (const QObject* part : {static_cast<QObject*>(DLB), static_cast<QObject*>(DLB->viewport()),
                                static_cast<QObject*>(DLB->verticalScrollBar()),
                                static_cast<QObject*>(DLB->horizontalScrollBar())}) {
      if (watched == part) keepRevealed_ = false;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TDList::DCBChange(int index) {
  const QString root = DCB->itemData(index).toString();
  if (!QFileInfo(root).isDir()) {
    // The volume went away since the list was read.
    RefreshDrives();
    return;
  }
  SetDirectory(root);
}

void TDList::DLBChange(const QModelIndex& current) {
  if (!current.isValid() || dirModel_ == nullptr) return;
  const QString path = dirModel_->filePath(dirBranch_->mapToSource(current));
  if (path != dir_ && QFileInfo(path).isDir()) ShowFiles(path);
}

void TDList::ShowDirectory() {
  if (drive_ != shownDrive_) {
    shownDrive_ = drive_;
    dirModel_->setRootPath(drive_);
    dirBranch_->SetDrive(drive_);
    DLB->setRootIndex(dirBranch_->mapFromSource(dirModel_->index(drive_).parent()));
  }
  keepRevealed_ = true;
  RevealDirectory();
  ShowFiles(dir_);
}

void TDList::RevealDirectory() {
  const QModelIndex item = dirBranch_->mapFromSource(dirModel_->index(dir_));
  if (!item.isValid()) return;
  for (QModelIndex up = item.parent(); up.isValid(); up = up.parent()) DLB->expand(up);
  DLB->setCurrentIndex(item);
  DLB->scrollTo(item);
}

void TDList::ShowFiles(const QString& dir) {
  dir_ = dir;
  FLB->setRootIndex(fileModel_->setRootPath(dir));
}

int TDList::DriveItem(const QString& root) const { return root.isEmpty() ? -1 : DCB->findData(root); }
