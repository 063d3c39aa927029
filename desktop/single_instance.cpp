// One player per user and display: the local socket, the request line and its service.
#include "desktop/single_instance.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include "desktop/player_controls.h"

namespace tavro::desktop {
namespace {

constexpr int kConnectMs = 1000;
constexpr int kWriteMs = 1000;
constexpr int kLockMs = 3000;
// A request is one line: a file URL. Anything longer is not ours.
constexpr qint64 kMaxRequest = 64 * 1024;

// ":0.0" and ":0" are one display: the screen number goes; characters a file name should
// not carry become '_'.
QString displayPart(const QString& display) {
  QString name = display.isEmpty() ? QStringLiteral("nodisplay") : display;
  const qsizetype colon = name.lastIndexOf(u':');
  const qsizetype dot = name.lastIndexOf(u'.');
  if (colon >= 0 && dot > colon) name.truncate(dot);
  static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
  name.replace(unsafe, QStringLiteral("_"));
  return name;
}

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {
  // In the temporary folder others could reach the socket: only this user may.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPathFor(const QString& display) {
  QString dir = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
  if (dir.isEmpty() || !QFileInfo(dir).isDir()) dir = QDir::tempPath();
  return QDir(dir).filePath(QStringLiteral("tavro-%1-%2").arg(::getuid()).arg(displayPart(display)));
}

QByteArray SingleInstance::requestFor(const QStringList& params, const QString& workingDir) {
  // The words are put back together as the player's own start does.
  const QString joined = params.join(u' ');
  if (joined.isEmpty()) return {};
  const QFileInfo file(QDir(workingDir), joined);
  if (!file.isFile()) return {};
  return QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded();
}

QString SingleInstance::fileOfRequest(const QByteArray& request) {
  const QUrl url = QUrl::fromEncoded(request.trimmed(), QUrl::StrictMode);
  return url.isValid() && url.isLocalFile() ? url.toLocalFile() : QString();
}

SingleInstance::Outcome SingleInstance::claimOrHandOver(const QByteArray& request) {
  // Two starts at once must not both find no player and both listen: the check and the
  // claim happen under a lock (one a crashed holder does not keep).
  QLockFile lock(socketPath_ + QStringLiteral(".lock"));
  if (!lock.tryLock(kLockMs)) return Outcome::Unavailable;
  switch (handOver(request)) {
    case Delivery::Delivered:
      return Outcome::HandedOver;
    case Delivery::Failed:
      // A player answers but does not take the request: it keeps its socket.
      return Outcome::Unavailable;
    case Delivery::NoPlayer:
      break;
  }
  // Nobody answers: whatever is at the socket's path was left by a player that ended
  // without removing it.
  QLocalServer::removeServer(socketPath_);
  if (!server_.listen(socketPath_)) return Outcome::Unavailable;
  return Outcome::Claimed;
}

SingleInstance::Delivery SingleInstance::handOver(const QByteArray& request) {
  QLocalSocket socket;
  socket.connectToServer(socketPath_);
  if (!socket.waitForConnected(kConnectMs)) return Delivery::NoPlayer;
  if (socket.write(request + '\n') < 0) return Delivery::Failed;
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(kWriteMs)) return Delivery::Failed;
  }
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kWriteMs);
  return Delivery::Delivered;
}

void SingleInstance::serve(PlayerControls& controls) {
  controls_ = &controls;
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::acceptPending, Qt::UniqueConnection);
  if (server_.hasPendingConnections()) QTimer::singleShot(0, this, &SingleInstance::acceptPending);
}

void SingleInstance::acceptPending() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto readRequest = [this, socket] {
      if (!socket->canReadLine()) {
        // A line that never ends, or a client that went away in the middle of one.
        if (socket->bytesAvailable() > kMaxRequest) socket->abort();
        return;
      }
      const QByteArray line = socket->readLine(kMaxRequest).trimmed();
      socket->disconnectFromServer();
      // A load runs the event loop and may show a box: it happens after this handler,
      // once the socket is done with.
      QTimer::singleShot(0, this, [this, line] { serveRequest(line); });
    };
    connect(socket, &QLocalSocket::readyRead, this, readRequest);
    // The request may have come in whole before the socket was taken.
    if (socket->bytesAvailable() > 0) readRequest();
  }
}

void SingleInstance::serveRequest(const QByteArray& request) {
  if (controls_ == nullptr) return;
  if (request.isEmpty()) {
    controls_->raiseFace();
    return;
  }
  const QString file = fileOfRequest(request);
  if (!file.isEmpty()) controls_->openFile(file);
}

}  // namespace tavro::desktop
