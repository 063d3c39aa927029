// Files dropped on the face or the level strip (a file manager's text/uri-list): the
// first plays, and several are a list that Next, Previous and the end of a track step
// through. A folder dropped plays its first playable file.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "player/exception_box.h"
#include "player/logic/folder_order.h"
#include "player/main_window.h"
#include "util/formats.h"

using tavro::player::runHandler;

namespace {

// The local files and folders a drag carries, in its order.
QStringList localPaths(const QMimeData* mime) {
  QStringList paths;
  if (mime == nullptr || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile() && QFileInfo::exists(url.toLocalFile())) paths << url.toLocalFile();
  }
  return paths;
}

// The drop is taken as a copy: a source offered a move must never delete its files.
bool takeAsCopy(QDropEvent* event) {
  if (!(event->possibleActions() & Qt::CopyAction) || localPaths(event->mimeData()).isEmpty()) return false;
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return true;
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!takeAsCopy(event)) event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (!takeAsCopy(event)) {
    event->ignore();
    return;
  }
  // The load runs once the drop is over, so that the file manager is not kept waiting.
  const QStringList paths = localPaths(event->mimeData());
  QTimer::singleShot(0, this, [this, paths] { runHandler([this, &paths] { playDropped(paths); }); });
}

void MainWindow::playDropped(const QStringList& paths) {
  QStringList files;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (!info.isDir()) {
      files << path;
      continue;
    }
    const QDir folder(path);
    const QString first = tavro::player::listedInFolder(folder.entryList(QDir::Files, QDir::NoSort),
                                                        tavro::util::playableWildcards())
                              .value(0);
    if (!first.isEmpty()) files << folder.filePath(first);
  }
  playFiles(files);
}
