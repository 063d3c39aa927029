// One player per user and display: the local socket, the request line and its service.
#include "desktop/single_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <memory>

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

// The socket's address, false when the path does not fit in one.
bool addressOf(const QString& path, sockaddr_un& address) {
  const QByteArray name = QFile::encodeName(path);
  address = {};
  address.sun_family = AF_UNIX;
  if (name.isEmpty() || std::size_t(name.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
  return true;
}

// Waits up to `ms` for `events` on `fd`.
bool waitFor(int fd, short events, int ms) {
  pollfd entry{fd, events, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, ms);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (entry.revents & events) != 0;
}

// Closes `fd` on every way out of a scope.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
  if (listenFd_ < 0) return;
  ::close(listenFd_);
  ::unlink(QFile::encodeName(socketPath_).constData());
}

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
  sockaddr_un address;
  if (!addressOf(socketPath_, address)) return Outcome::Unavailable;
  ::unlink(address.sun_path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Outcome::Unavailable;
  // In the temporary folder others could reach the socket: only this user may.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(address.sun_path, S_IRWXU) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    ::close(fd);
    return Outcome::Unavailable;
  }
  listenFd_ = fd;
  return Outcome::Claimed;
}

SingleInstance::Delivery SingleInstance::handOver(const QByteArray& request) {
  sockaddr_un address;
  if (!addressOf(socketPath_, address)) return Delivery::NoPlayer;
  const FdCloser socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
  if (socket.fd < 0) return Delivery::NoPlayer;
  if (::connect(socket.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // A player whose queue of starts is full takes this one once it has room.
    if (errno != EAGAIN && errno != EINPROGRESS && errno != EINTR) return Delivery::NoPlayer;
    int error = 0;
    socklen_t size = sizeof error;
    if (!waitFor(socket.fd, POLLOUT, kConnectMs) ||
        ::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
      return Delivery::NoPlayer;
  }
  const QByteArray line = request + '\n';
  for (qsizetype sent = 0; sent < line.size();) {
    const ssize_t n =
        ::send(socket.fd, line.constData() + sent, std::size_t(line.size() - sent), MSG_NOSIGNAL);
    if (n > 0) {
      sent += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (!waitFor(socket.fd, POLLOUT, kWriteMs)) return Delivery::Failed;
    } else {
      return Delivery::Failed;
    }
  }
  // The line waits in the socket for the player to read it, after this start has ended.
  return Delivery::Delivered;
}

void SingleInstance::serve(PlayerControls& controls) {
  const bool first = controls_ == nullptr;
  controls_ = &controls;
  if (listenFd_ < 0 || !first) return;
  // Starts that came before wait in the socket's queue: the notifier sees them at once.
  auto* notifier = new QSocketNotifier(qintptr(listenFd_), QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptPending);
}

void SingleInstance::acceptPending() {
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    auto* notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    auto received = std::make_shared<QByteArray>();
    // The start is done with once its line is in, or it went away, or it sent too much.
    const auto finish = [this, notifier, fd](const QByteArray& line) {
      notifier->setEnabled(false);
      notifier->deleteLater();
      ::close(fd);
      if (line.isEmpty()) return;
      // A load runs the event loop and may show a box: it happens after this handler,
      // once the socket is done with.
      QTimer::singleShot(0, this, [this, request = line.trimmed()] { serveRequest(request); });
    };
    connect(notifier, &QSocketNotifier::activated, this, [fd, received, finish] {
      char chunk[4096];
      for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // more to come
        if (n <= 0) {
          // A client that went away in the middle of a line.
          finish({});
          return;
        }
        received->append(chunk, n);
        const qsizetype end = received->indexOf('\n');
        // A line longer than the limit is not ours: it is dropped, not cut.
        if (end >= 0 && end < kMaxRequest) {
          finish(received->left(end + 1));
          return;
        }
        if (received->size() >= kMaxRequest) {
          finish({});
          return;
        }
      }
    });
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
