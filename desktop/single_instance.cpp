// One player per user and display: the local socket, the request line and its service.
#include "desktop/single_instance.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "desktop/player_controls.h"
#include "player/file_names.h"
#include "player/logic/folder_order.h"

namespace tavro::desktop {
namespace {

constexpr int kConnectMs = 1000;
constexpr int kWriteMs = 1000;
constexpr int kLockMs = 3000;
// A request is one line: file URLs separated by spaces. Anything longer is not ours.
constexpr qint64 kMaxRequest = 1024 * 1024;
constexpr char kFileScheme[] = "file://";

// ":0.0" and ":0" are one display: the screen number goes; characters a file name should
// not carry become '_'.
QString displayPart(const QString& display) {
  QString name = display.isEmpty() ? QStringLiteral("nodisplay") : display;
  const qsizetype colon = name.lastIndexOf(u':');
  const qsizetype dot = name.lastIndexOf(u'.');
  if (colon >= 0 && dot > colon) name.truncate(dot);
  // Character by character rather than by a regular expression: this runs at every start,
  // and a pattern would page in and compile the expression engine for one short name.
  QString safe;
  safe.reserve(name.size());
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = name.at(i).unicode();
    const bool kept = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                      c == u'.' || c == u'_' || c == u'-';
    safe += kept ? QChar(c) : QChar(u'_');
    // A character outside the 16-bit range is one character: its pair of units is one '_'.
    if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) ++i;
  }
  return safe;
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
  // Names are taken as strings throughout: QFileInfo and QDir's absolute paths would ask
  // the system with the names re-encoded as UTF-8, which is not every name's bytes.
  const auto absolute = [&workingDir](const QString& name) {
    return QDir::isAbsolutePath(name) ? QDir::cleanPath(name) : QDir::cleanPath(workingDir + u'/' + name);
  };
  const QStringList files = player::filesOnCommandLine(
      params, [&absolute](const QString& name) { return player::isExistingFile(absolute(name)); });
  QByteArrayList urls;
  for (const QString& file : files) {
    // Unreserved characters and '/' stand as they are; every other byte is %XX, so a URL
    // holds no space, no line break and no byte above 0x7F.
    urls << kFileScheme + player::fileNameBytes(absolute(file)).toPercentEncoding("/");
  }
  return urls.join(' ');
}

QStringList SingleInstance::filesOfRequest(const QByteArray& request) {
  QStringList files;
  for (const QByteArray& url : request.trimmed().split(' ')) {
    if (!url.startsWith(kFileScheme)) return {};
    const QByteArray name = QByteArray::fromPercentEncoding(url.mid(qsizetype(sizeof kFileScheme) - 1));
    // An absolute path on this machine (no host before it), as requestFor writes it.
    if (!name.startsWith('/') || name.contains('\0')) return {};
    files << player::fileNameFromBytes(name);
  }
  return files;
}

QString SingleInstance::workingDirectory() {
  QByteArray dir(4096, Qt::Uninitialized);
  while (::getcwd(dir.data(), std::size_t(dir.size())) == nullptr) {
    if (errno != ERANGE) return QDir::currentPath();
    dir.resize(dir.size() * 2);
  }
  dir.truncate(qsizetype(std::strlen(dir.constData())));
  return player::fileNameFromBytes(dir);
}

SingleInstance::Outcome SingleInstance::claimOrHandOver(const QByteArray& request) {
  const Outcome reserved = reserve(request);
  return reserved == Outcome::Reserved ? listen() : reserved;
}

SingleInstance::Outcome SingleInstance::reserve(const QByteArray& request) {
  // Two starts at once must not both find no player and both listen: the check and the
  // claim happen under a lock (one a crashed holder does not keep).
  auto lock = std::make_unique<QLockFile>(socketPath_ + QStringLiteral(".lock"));
  if (!lock->tryLock(kLockMs)) return Outcome::Unavailable;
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
  lock_ = std::move(lock);
  return Outcome::Reserved;
}

SingleInstance::Outcome SingleInstance::listen() {
  if (lock_ == nullptr) return Outcome::Unavailable;
  const bool listening = server_.listen(socketPath_);
  lock_.reset();
  return listening ? Outcome::Claimed : Outcome::Unavailable;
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
      const QByteArray line = socket->readLine(kMaxRequest + 1);
      socket->disconnectFromServer();
      // A line cut at the limit would end in part of a name.
      if (!line.endsWith('\n')) return;
      // A load runs the event loop and may show a box: it happens after this handler,
      // once the socket is done with.
      QTimer::singleShot(0, this, [this, request = line.trimmed()] { serveRequest(request); });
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
  // One file is loaded as a double-click in the browser loads it; several are the files
  // chosen together that a first start with them makes the list.
  const QStringList files = filesOfRequest(request);
  if (files.size() == 1) {
    controls_->openFile(files.first());
  } else if (files.size() > 1) {
    controls_->openFiles(files);
  }
}

}  // namespace tavro::desktop
