// Files dropped on the face or the level strip (a file manager's text/uri-list): the
// first plays, and several are a list that Next, Previous and the end of a track step
// through. A folder dropped plays its first playable file. Also the wheel over the face
// and the strip, which steps the volume, and the face's keys.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include "audio/layer.h"
#include "player/exception_box.h"
#include "player/folder_listing.h"
#include "player/logic/face_layout.h"
#include "player/logic/keys_and_wheel.h"
#include "player/main_window.h"
#include "util/file_names.h"

namespace tavro::player {

namespace {

// The local files and folders a drag carries, in its order.
QStringList localPaths(const QMimeData* mime) {
  QStringList paths;
  if (mime == nullptr || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) continue;
    // The path's own bytes, also where they are no valid UTF-8 (a Latin-1 name).
    const QString path = tavro::util::fileNameFromBytes(
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    if (tavro::util::isExistingFile(path) || QFileInfo(path).isDir()) paths << path;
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
    const QString first = tavro::player::browserListing(path).value(0);
    if (!first.isEmpty()) files << QDir(path).filePath(first);
  }
  playFiles(files);
}

void MainWindow::wheelEvent(QWheelEvent* event) {
  event->accept();
  runHandler([&] { wheelTurned(event->angleDelta(), event->inverted()); });
}

void MainWindow::wheelTurned(QPoint angleDelta, bool inverted) {
  // A desktop's reversed ("natural") scrolling is turned back, as Qt advises for a
  // slider: the wheel turned away from the hand raises the volume.
  const int delta = inverted ? -angleDelta.y() : angleDelta.y();
  const int notches = mouse_.turnWheel(delta);
  if (notches != 0) stepVolume(notches);
}

void MainWindow::stepVolume(int steps) {
  // As the slot: nothing loaded, nothing to set.
  playback_.setVolume(tavro::player::steppedVolume(playback_.volume(), steps));
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  using tavro::player::KeyCommand;
  const std::optional<KeyCommand> command =
      tavro::player::keyCommand(event->key(), event->modifiers(), event->isAutoRepeat());
  if (!command) {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
  runHandler([this, &command] {
    switch (*command) {
      case KeyCommand::PlayPause:
        playOrPause();
        break;
      case KeyCommand::Stop:
        stop();
        break;
      case KeyCommand::Previous:
        previous();
        break;
      case KeyCommand::Next:
        next();
        break;
      case KeyCommand::VolumeUp:
        stepVolume(1);
        break;
      case KeyCommand::VolumeDown:
        stepVolume(-1);
        break;
      case KeyCommand::Loop:
        toggleLoop();
        break;
      case KeyCommand::Load:
        chooseTrack();
        break;
      case KeyCommand::Collapse:
        if (height() > tavro::player::layout::kFaceHeight * view_.zoom()) toggleHeight();
        break;
    }
  });
}

}  // namespace tavro::player
