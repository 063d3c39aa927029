// The playlist browser: its window, the refused close, the "Cerrar" button, the file
// mask and the double-click, over folders the tests make themselves.
#include "browser/playlist_browser.h"

#include <gtest/gtest.h>
#include <time.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "browser/file_list_model.h"

namespace {

using tavro::browser::PlaylistBrowser;

// Polls `done` while the event loop runs (the file system model reads directories on a
// thread of its own); false when it is still not true after `ms`.
template <class F>
bool WaitFor(F done, int ms = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QTest::qWait(10);
  }
  return true;
}

void Touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write("x");
}

QStringList Listed(const PlaylistBrowser& list) {
  QStringList names;
  for (int row = 0; row < list.fileCount(); ++row) names << QFileInfo(list.fileAt(row)).fileName();
  names.sort();
  return names;
}

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString Path(const QString& name) const { return dir.filePath(name); }
  // The canonical form the browser reports (the temporary folder may lie behind a link).
  QString Canonical(const QString& name = QString()) const {
    return QFileInfo(name.isEmpty() ? dir.path() : Path(name)).canonicalFilePath();
  }
  bool ListsExactly(const PlaylistBrowser& browser, QStringList names) const {
    names.sort();
    return WaitFor([&] { return Listed(browser) == names; });
  }

  QTemporaryDir dir;
  PlaylistBrowser list;
};

TEST_F(BrowserTest, IsTheHiddenToolWindowOfTheForm) {
  EXPECT_FALSE(list.isVisible());
  // A start that never shows it makes none of its controls.
  EXPECT_TRUE(list.findChildren<QWidget*>().isEmpty());
  EXPECT_EQ(list.windowTitle(), QStringLiteral("Play List"));
  EXPECT_EQ(list.size(), QSize(340, 199));
  const Qt::WindowFlags flags = list.windowFlags();
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_FALSE(flags &
               (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  for (const char* name : {"treePanel", "driveBox", "directoryTree", "splitter", "fileList", "buttonBar",
                           "bevel", "closeButton"}) {
    EXPECT_NE(list.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
  }
  EXPECT_EQ(list.treePanel->width(), 145);
  EXPECT_EQ(list.splitter->handleWidth(), 2);
  EXPECT_EQ(list.splitter->handle(1)->cursor().shape(), Qt::SplitHCursor);
  EXPECT_EQ(list.buttonBar->height(), 24);
  EXPECT_EQ(list.buttonBar->geometry().bottom(), list.rect().bottom());
  EXPECT_EQ(list.bevel->height(), 2);
  EXPECT_EQ(list.bevel->y(), 0);
  EXPECT_EQ(list.closeButton->size(), QSize(52, 21));
  EXPECT_EQ(list.closeButton->geometry().right(), list.buttonBar->rect().right());
  EXPECT_EQ(list.closeButton->text(), QStringLiteral("Cerrar"));
  EXPECT_LT(list.driveBox->geometry().bottom(), list.directoryTree->geometry().top());
}

TEST_F(BrowserTest, CloseRequestsLeaveItOpen) {
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  EXPECT_FALSE(list.close());
  EXPECT_TRUE(list.isVisible());
  // The window system's request (Alt+F4, the window menu) arrives at the window handle.
  QCloseEvent request;
  QCoreApplication::sendEvent(list.windowHandle(), &request);
  EXPECT_FALSE(request.isAccepted());
  EXPECT_TRUE(list.isVisible());
}

TEST_F(BrowserTest, DoesNotHoldTheProgramOpenWhenItQuits) {
  // Shown again after it was hidden, it still lets the program end.
  list.show();
  list.hide();
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  QTimer::singleShot(5000, [] { QCoreApplication::exit(2); });  // quit was refused
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_FALSE(list.isVisible());
}

TEST_F(BrowserTest, CerrarAsksToClose) {
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  QSignalSpy closed(&list, &PlaylistBrowser::closeRequested);
  QTest::mouseClick(list.closeButton, Qt::LeftButton);
  EXPECT_EQ(closed.count(), 1);
  EXPECT_TRUE(list.isVisible());  // hiding it is the main window's togglePlaylist
}

TEST_F(BrowserTest, MaskListsAudioFilesWhateverTheirCase) {
  for (const char* name :
       {"MUSIC.XM", "song.mod", "Mixed.Mp3", "a.it", "b.S3M", "c.mtm", "d.mo3", "e.WAV", "f.mp1", "g.mp2",
        "h.FLAC", "i.ogg", "notes.txt", "list.plx", "x.it.bak", "xm", "noext", ".hidden.xm"}) {
    Touch(Path(QString::fromLatin1(name)));
  }
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.xm")));
  list.show();
  ASSERT_TRUE(list.setDirectory(dir.path()));
  EXPECT_EQ(list.directory(), Canonical());
  EXPECT_TRUE(ListsExactly(list, {"MUSIC.XM", "song.mod", "Mixed.Mp3", "a.it", "b.S3M", "c.mtm", "d.mo3",
                                  "e.WAV", "f.mp1", "g.mp2", "h.FLAC", "i.ogg"}))
      << Listed(list).join(u' ').toStdString();
}

TEST_F(BrowserTest, DoubleClickGivesTheFullPath) {
  const QString name = QStringLiteral("mi canción.xm");
  Touch(Path(name));
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  ASSERT_TRUE(list.setDirectory(dir.path()));
  ASSERT_TRUE(ListsExactly(list, {name}));
  QSignalSpy chosen(&list, &PlaylistBrowser::fileChosen);
  const QModelIndex item = list.fileList->model()->index(0, 0, list.fileList->rootIndex());
  ASSERT_TRUE(WaitFor([&] { return list.fileList->visualRect(item).isValid(); }));
  const QPoint at = list.fileList->visualRect(item).center();
  // As the window system delivers it: a click, then the second press as a double-click.
  QTest::mouseClick(list.fileList->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list.fileList->viewport(), Qt::LeftButton, {}, at);
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen[0][0].toString(), Canonical() + u'/' + name);
}

TEST_F(BrowserTest, DriveBoxAndDirectoryListFollowTheDirectory) {
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub/deeper")));
  Touch(Path(QStringLiteral("sub/one.mod")));
  list.show();
  ASSERT_TRUE(list.setDirectory(dir.path()));
  const QString root = QStorageInfo(Canonical()).rootPath();
  EXPECT_EQ(list.drive(), root);
  EXPECT_EQ(list.driveBox->currentData().toString(), root);
  for (int i = 0; i < list.driveBox->count(); ++i) {
    EXPECT_TRUE(QFileInfo(list.driveBox->itemData(i).toString()).isDir())
        << list.driveBox->itemText(i).toStdString();
  }

  // Choosing a directory in the tree lists its files.
  auto* model = list.directoryTree->model();
  QModelIndex sub;
  ASSERT_TRUE(WaitFor([&] {
    const QModelIndex current = list.directoryTree->currentIndex();
    for (int row = 0; row < model->rowCount(current); ++row) {
      if (model->index(row, 0, current).data().toString() == QStringLiteral("sub"))
        sub = model->index(row, 0, current);
    }
    if (!sub.isValid()) model->fetchMore(current);
    return sub.isValid();
  }));
  list.directoryTree->setCurrentIndex(sub);
  EXPECT_EQ(list.directory(), Canonical(QStringLiteral("sub")));
  EXPECT_TRUE(ListsExactly(list, {"one.mod"}));

  // Choosing the drive goes to its root.
  list.driveBox->setCurrentIndex(list.driveBox->findData(root));
  emit list.driveBox->activated(list.driveBox->currentIndex());
  EXPECT_EQ(list.directory(), root);
}

TEST_F(BrowserTest, ChoicesPersistWhileHidden) {
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  ASSERT_TRUE(list.setDirectory(Path(QStringLiteral("sub"))));
  list.splitter->setSizes({90, 248});
  const QList<int> sizes = list.splitter->sizes();
  list.hide();
  list.show();
  EXPECT_EQ(list.directory(), Canonical(QStringLiteral("sub")));
  EXPECT_EQ(list.splitter->sizes(), sizes);
  EXPECT_EQ(list.drive(), QStorageInfo(Canonical()).rootPath());
}

TEST_F(BrowserTest, ReadsTheFoldersOnlyWhileShown) {
  Touch(Path(QStringLiteral("first.xm")));
  Touch(Path(QStringLiteral("second.mod")));
  // Hidden, it takes the directory but holds no model, no reader thread, no watch.
  ASSERT_TRUE(list.setDirectory(dir.path()));
  EXPECT_EQ(list.directory(), Canonical());
  EXPECT_TRUE(list.findChildren<QFileSystemModel*>().isEmpty());
  EXPECT_TRUE(list.findChildren<tavro::browser::FileListModel*>().isEmpty());
  EXPECT_EQ(list.fileCount(), 0);

  list.show();
  ASSERT_TRUE(ListsExactly(list, {"first.xm", "second.mod"}));
  EXPECT_EQ(list.driveBox->currentData().toString(), QStorageInfo(Canonical()).rootPath());
  EXPECT_EQ(list.findChildren<QFileSystemModel*>().size(), 1);
  EXPECT_EQ(list.findChildren<tavro::browser::FileListModel*>().size(), 1);
  int second = 0;
  while (QFileInfo(list.fileAt(second)).fileName() != QStringLiteral("second.mod")) ++second;
  list.fileList->setCurrentIndex(list.fileList->model()->index(second, 0, list.fileList->rootIndex()));

  // What changed while it was hidden shows when it is shown again, and the current file
  // is current again.
  list.hide();
  EXPECT_TRUE(list.findChildren<QFileSystemModel*>().isEmpty());
  EXPECT_TRUE(list.findChildren<tavro::browser::FileListModel*>().isEmpty());
  Touch(Path(QStringLiteral("third.it")));
  ASSERT_TRUE(QFile::remove(Path(QStringLiteral("first.xm"))));
  list.show();
  EXPECT_TRUE(ListsExactly(list, {"second.mod", "third.it"}));
  EXPECT_TRUE(WaitFor(
      [&] { return list.fileList->currentIndex().data().toString() == QStringLiteral("second.mod"); }));
  EXPECT_EQ(list.directory(), Canonical());
}

TEST_F(BrowserTest, ShowsTheCurrentDirectoryInTheTreeOnceItIsListed) {
  // Deep enough that the directories listed above it push it out of a tree scrolled
  // to the top.
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a/b/c/d/e/f")));
  // Beside it and above it, more folders than the tree has rows.
  const QDir parent(Path(QStringLiteral("a/b/c/d/e")));
  QStringList siblings;
  for (int n = 0; n < 16; ++n) siblings << QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
  for (const QString& name : siblings) ASSERT_TRUE(parent.mkdir(name));
  ASSERT_TRUE(list.setDirectory(Path(QStringLiteral("a/b/c/d/e/f"))));
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  const auto shown = [&] {
    const QModelIndex current = list.directoryTree->currentIndex();
    const QRect row = list.directoryTree->visualRect(current);
    return current.data().toString() == QStringLiteral("f") && row.top() >= 0 &&
           row.bottom() <= list.directoryTree->viewport()->height();
  };
  // Every directory above it listed (the temporary folder's parent too), it is still
  // current and in view.
  const auto where = [&] {
    return list.directoryTree->currentIndex().data().toString().toStdString() + " at " +
           std::to_string(list.directoryTree->visualRect(list.directoryTree->currentIndex()).y()) + " of " +
           std::to_string(list.directoryTree->viewport()->height());
  };
  ASSERT_TRUE(WaitFor(shown)) << where();
  // It stays there while other programs' folders come and go around it: whatever moved
  // it last is followed within the next turn of the event loop.
  QTest::qWait(500);
  EXPECT_TRUE(WaitFor(shown, 100)) << where();

  // The folders above it go away, which pulls it up out of a view that stays put: it is
  // brought back.
  for (const QString& name : siblings) ASSERT_TRUE(parent.rmdir(name));
  EXPECT_TRUE(WaitFor([&] {
    return list.directoryTree->model()->rowCount(list.directoryTree->currentIndex().parent()) == 1 && shown();
  })) << where();

  // Once the user turns the wheel over the tree, it stays where the user puts it, even
  // as new directories show up in it.
  const QPoint middle = list.directoryTree->viewport()->rect().center();
  QWheelEvent wheel(middle, list.directoryTree->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(list.directoryTree->viewport(), &wheel);
  list.directoryTree->scrollToTop();
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("a0")));
  QAbstractItemModel* tree = list.directoryTree->model();
  ASSERT_TRUE(WaitFor([&] {
    QModelIndex a = list.directoryTree->currentIndex();
    for (int up = 0; up < 6 && a.isValid(); ++up) a = a.parent();  // f, e, d, c, b, a: the temporary folder
    for (int row = 0; a.isValid() && row < tree->rowCount(a); ++row) {
      if (tree->index(row, 0, a).data().toString() == QStringLiteral("a0")) return true;
    }
    return false;
  }));
  QTest::qWait(100);
  EXPECT_EQ(list.directoryTree->verticalScrollBar()->value(), 0);
}

TEST_F(BrowserTest, AwkwardNamesAndFoldersDoNotBreakIt) {
  // Spaces, non-ASCII letters and a line break in names.
  const QStringList names = {QStringLiteral("with space.mod"), QStringLiteral("ñandú ü.xm"),
                             QStringLiteral("two\nlines.it")};
  for (const QString& name : names) Touch(Path(name));
  list.show();
  ASSERT_TRUE(list.setDirectory(dir.path()));
  EXPECT_TRUE(ListsExactly(list, names));

  // A folder that cannot be read lists nothing.
  const QString locked = Path(QStringLiteral("locked"));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
  Touch(locked + QStringLiteral("/hidden.xm"));
  QFile::setPermissions(locked, QFileDevice::Permissions());
  const bool readable = QDir(locked).entryList(QDir::Files).size() > 0;  // root reads it anyway
  ASSERT_TRUE(list.setDirectory(locked));
  if (!readable) {
    EXPECT_TRUE(ListsExactly(list, {}));
  }
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  // No such directory: nothing changes.
  EXPECT_FALSE(list.setDirectory(Path(QStringLiteral("missing"))));
  EXPECT_FALSE(list.setDirectory(Path(QStringLiteral("with space.mod"))));
  EXPECT_FALSE(list.setDirectory(QString()));
  EXPECT_EQ(list.directory(), Canonical(QStringLiteral("locked")));
}

TEST_F(BrowserTest, VanishedDirectoryFallsBackToWhatIsLeft) {
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a/b")));
  Touch(Path(QStringLiteral("a/keep.xm")));
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  ASSERT_TRUE(list.setDirectory(Path(QStringLiteral("a/b"))));
  list.hide();
  ASSERT_TRUE(QDir(Path(QStringLiteral("a/b"))).removeRecursively());
  list.show();
  EXPECT_EQ(list.directory(), Canonical(QStringLiteral("a")));
  EXPECT_TRUE(ListsExactly(list, {"keep.xm"}));
  // A double-click on nothing in particular chooses nothing.
  QSignalSpy chosen(&list, &PlaylistBrowser::fileChosen);
  list.chooseFile(QModelIndex());
  EXPECT_EQ(chosen.count(), 0);
}

TEST_F(BrowserTest, OpenedFoldersNeverShowInTheFileList) {
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub/deeper")));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("other.xm")));
  Touch(Path(QStringLiteral("top.xm")));
  Touch(Path(QStringLiteral("sub/inner.mod")));
  list.show();
  ASSERT_TRUE(list.setDirectory(dir.path()));
  ASSERT_TRUE(ListsExactly(list, {"top.xm"}));
  // Into the folders and back up to their parent, as the user goes.
  for (const char* folder : {"sub", "sub/deeper", "other.xm"}) {
    ASSERT_TRUE(list.setDirectory(Path(QString::fromLatin1(folder))));
    QTest::qWait(100);
  }
  ASSERT_TRUE(list.setDirectory(dir.path()));
  EXPECT_TRUE(ListsExactly(list, {"top.xm"})) << Listed(list).join(u' ').toStdString();
  QTest::qWait(400);  // every listing in
  EXPECT_EQ(list.fileList->model()->rowCount(list.fileList->rootIndex()), 1);
  EXPECT_EQ(Listed(list), QStringList{QStringLiteral("top.xm")});
}

TEST_F(BrowserTest, AFolderDeletedWhileShownGivesWayToItsNearestParent) {
  struct Case {
    int line;
    const char* shown;
    const char* deleted;
    const char* then;  // the directory shown afterwards, under the temporary folder
  };
  const Case cases[] = {
      {__LINE__, "a/b", "a/b", "a"},    // not its sibling a/c
      {__LINE__, "a/b", "a", ""},       // its parent went with it
      {__LINE__, "a/b/c", "a/b", "a"},  // deeper down
  };
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  for (const Case& c : cases) {
    for (const char* folder : {"a/b/c", "a/c"})
      ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(folder)));
    Touch(Path(QStringLiteral("a/a.xm")));
    Touch(Path(QStringLiteral("a/c/c.xm")));
    Touch(Path(QStringLiteral("top.xm")));
    ASSERT_TRUE(list.setDirectory(Path(QString::fromLatin1(c.shown))));
    // Once the tree shows it as current (the deletion then moves the tree's current row).
    ASSERT_TRUE(WaitFor([&] {
      return list.directoryTree->currentIndex().data().toString() ==
             QFileInfo(Path(QString::fromLatin1(c.shown))).fileName();
    })) << "line "
        << c.line;
    QTest::qWait(100);
    ASSERT_TRUE(QDir(Path(QString::fromLatin1(c.deleted))).removeRecursively());
    const QString then = *c.then != 0 ? Canonical(QString::fromLatin1(c.then)) : Canonical();
    EXPECT_TRUE(WaitFor([&] { return list.directory() == then; }))
        << "line " << c.line << ": " << list.directory().toStdString();
    QTest::qWait(500);  // and stays there
    EXPECT_EQ(list.directory(), then) << "line " << c.line;
    EXPECT_TRUE(ListsExactly(list, {*c.then != 0 ? "a.xm" : "top.xm"})) << "line " << c.line;
    ASSERT_TRUE(QDir(Path(QStringLiteral("a"))).removeRecursively() || !QFileInfo::exists(Path("a")));
  }
}

TEST_F(BrowserTest, AFolderThatCannotBeReadSaysSo) {
  const QString locked = Path(QStringLiteral("locked"));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
  Touch(locked + QStringLiteral("/hidden.xm"));
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
  ASSERT_TRUE(QDir(locked).entryList(QDir::Files).isEmpty()) << "the tests read every folder";
  list.show();
  ASSERT_TRUE(list.setDirectory(locked));
  QAbstractItemModel* files = list.fileList->model();
  EXPECT_TRUE(WaitFor([&] { return files->rowCount(list.fileList->rootIndex()) == 1; }));
  const QModelIndex row = files->index(0, 0, list.fileList->rootIndex());
  EXPECT_EQ(row.data().toString(), tavro::browser::FileListModel::unreadableText());
  EXPECT_FALSE(row.flags() & Qt::ItemIsSelectable);
  EXPECT_EQ(list.fileCount(), 0);
  QSignalSpy chosen(&list, &PlaylistBrowser::fileChosen);
  list.chooseFile(row);
  EXPECT_EQ(chosen.count(), 0);
  // Readable again, it lists its files.
  ASSERT_TRUE(QFile::setPermissions(
      locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  ASSERT_TRUE(list.setDirectory(dir.path()));
  ASSERT_TRUE(list.setDirectory(locked));
  EXPECT_TRUE(ListsExactly(list, {"hidden.xm"}));
}

// Thousands of files appearing in and vanishing from the shown folder are all listed and
// all gone again, while a 25 ms timer on the same thread (the face's tick) keeps firing.
// How long the thread is held up at most is a speed figure, measured by
// bench/browser_churn.cpp.
TEST_F(BrowserTest, ThousandsOfFilesComingAndGoingAreListedWhileTheTickGoesOn) {
  constexpr int kFiles = 5000;
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  ASSERT_TRUE(list.setDirectory(dir.path()));
  ASSERT_TRUE(WaitFor([&] { return list.directoryTree->currentIndex().isValid(); }));
  int ticks = 0;
  QTimer tick;
  tick.setInterval(25);
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start();
  const QString folder = dir.path();
  const auto name = [&](int i) {
    return folder + QStringLiteral("/track%1.xm").arg(i, 4, 10, QLatin1Char('0'));
  };
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < kFiles; ++i) {
      QFile f(name(i));
      if (f.open(QIODevice::WriteOnly)) f.write("x");
    }
    done = true;
  });
  const bool appeared = WaitFor([&] { return done && list.fileCount() == kFiles; }, 60000);
  writer.join();
  const int ticksComing = ticks;
  ASSERT_TRUE(appeared) << list.fileCount();
  EXPECT_EQ(QFileInfo(list.fileAt(0)).fileName(), QStringLiteral("track0000.xm"));
  EXPECT_EQ(QFileInfo(list.fileAt(kFiles - 1)).fileName(), QStringLiteral("track4999.xm"));
  done = false;
  std::thread remover([&] {
    for (int i = 0; i < kFiles; ++i) QFile::remove(name(i));
    done = true;
  });
  const bool vanished = WaitFor([&] { return done && list.fileCount() == 0; }, 60000);
  remover.join();
  tick.stop();
  ASSERT_TRUE(vanished) << list.fileCount();
  EXPECT_GT(ticksComing, 0);
  EXPECT_GT(ticks, ticksComing);
}

}  // namespace
