// One player per user and display: the local socket, the request line and its service.
#include "desktop/single_instance.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "desktop/player_controls.h"
#include "util/file_names.h"
#include "util/folder_order.h"

namespace tavro::desktop {
namespace {

// How long a start waits for a player to take its connection and its line.
constexpr int kHandOverSeconds = 1;
// How long a start waits for the player to say it took the request.
constexpr int kAnswerSeconds = 5;
constexpr int kLockMs = 3000;
// How long a start looks for a player to answer, or for the lock, before it runs alone.
constexpr int kStartMs = 10000;
// The connections kept at once while their lines come in, and how long each is given.
constexpr std::size_t kMaxClients = 32;
constexpr int kClientIdleMs = 2000;
// How long the socket is left unwatched when no descriptor is left to take a connection.
constexpr int kRetryMs = 250;
// What the player answers when it has taken a request.
constexpr char kTaken[] = {'o', 'k', '\n'};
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

// The socket's address, or none when the path does not fit one.
std::optional<sockaddr_un> addressOf(const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (bytes.isEmpty() || std::size_t(bytes.size()) >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, bytes.constData(), std::size_t(bytes.size()));
  return address;
}

// A descriptor closed when it goes out of scope unless released.
class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// A folder (not a link to one) of this user's that only this user may enter.
bool isPrivateFolder(const QByteArray& path) {
  struct stat info {};
  return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// Whether the process at the other end of `fd` is this user's.
bool sameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {
  idleTimer_.setInterval(kClientIdleMs / 4);
  connect(&idleTimer_, &QTimer::timeout, this, &SingleInstance::dropIdleClients);
  retryTimer_.setSingleShot(true);
  retryTimer_.setInterval(kRetryMs);
  connect(&retryTimer_, &QTimer::timeout, this, [this] {
    if (listenNotifier_ != nullptr) listenNotifier_->setEnabled(true);
  });
}

SingleInstance::~SingleInstance() {
  for (Client& client : clients_) ::close(client.fd);
  clients_.clear();
  closeListening();
}

QString SingleInstance::socketPathFor(const QString& display) {
  const QString name = QStringLiteral("tavro-%1-%2").arg(::getuid()).arg(displayPart(display));
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && isPrivateFolder(runtime)) return QDir(QFile::decodeName(runtime)).filePath(name);
  // In the shared temporary folder the socket lies in a folder of this user's own that no
  // one else may enter: another user could otherwise put a socket of theirs in its place
  // first and receive this user's files. A folder of that name that is not such a one
  // gives no socket at all: the player then runs alone.
  const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("tavro-%1").arg(::getuid()));
  const QByteArray folderBytes = QFile::encodeName(folder);
  ::mkdir(folderBytes.constData(), S_IRWXU);
  if (!isPrivateFolder(folderBytes)) return {};
  return QDir(folder).filePath(name);
}

QByteArray SingleInstance::requestFor(const QStringList& params, const QString& workingDir) {
  // Names are taken as strings throughout: QFileInfo and QDir's absolute paths would ask
  // the system with the names re-encoded as UTF-8, which is not every name's bytes.
  const auto absolute = [&workingDir](const QString& name) {
    return QDir::isAbsolutePath(name) ? QDir::cleanPath(name) : QDir::cleanPath(workingDir + u'/' + name);
  };
  const QStringList files = util::filesOnCommandLine(
      params, [&absolute](const QString& name) { return util::isExistingFile(absolute(name)); });
  QByteArrayList urls;
  for (const QString& file : files) {
    // Unreserved characters and '/' stand as they are; every other byte is %XX, so a URL
    // holds no space, no line break and no byte above 0x7F.
    urls << kFileScheme + util::fileNameBytes(absolute(file)).toPercentEncoding("/");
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
    files << util::fileNameFromBytes(name);
  }
  return files;
}

QString SingleInstance::workingDirectory() { return util::workingFolder(); }

SingleInstance::Outcome SingleInstance::claimOrHandOver(const QByteArray& request) {
  const Outcome reserved = reserve(request);
  return reserved == Outcome::Reserved ? listen() : reserved;
}

SingleInstance::Outcome SingleInstance::reserve(const QByteArray& request) {
  if (socketPath_.isEmpty()) return Outcome::Unavailable;
  const QDeadlineTimer deadline(kStartMs);
  for (;;) {
    // A player that listens takes the request at once, whoever holds the lock.
    switch (handOver(request, nullptr)) {
      case Delivery::Delivered:
        return Outcome::HandedOver;
      case Delivery::Failed:
      case Delivery::Impostor:
        return Outcome::Unavailable;
      case Delivery::NoPlayer:
        break;
    }
    // Two starts at once must not both find no player and both listen: the check and the
    // claim happen under a lock (one a crashed holder does not keep).
    auto lock = std::make_unique<QLockFile>(socketPath_ + QStringLiteral(".lock"));
    if (lock->tryLock(int(std::min<qint64>(kLockMs, std::max<qint64>(0, deadline.remainingTime()))))) {
      switch (handOver(request, lock.get())) {
        case Delivery::Delivered:
          return Outcome::HandedOver;
        case Delivery::Failed:
          // A player answers but does not take the request: it keeps its socket.
          return Outcome::Unavailable;
        case Delivery::Impostor:
          // Another user's program listens at the path: it is told nothing, and its
          // socket (which this user may not remove) stays where it is.
          return Outcome::Unavailable;
        case Delivery::NoPlayer:
          break;
      }
      // Nobody answers: whatever is at the socket's path was left by a player that ended
      // without removing it.
      ::unlink(QFile::encodeName(socketPath_).constData());
      lock_ = std::move(lock);
      return Outcome::Reserved;
    }
    // Another start holds the lock: it is becoming the player, which then answers, or it
    // waits for one. Only when none has answered for long does this start run alone.
    if (deadline.hasExpired()) return Outcome::Unavailable;
  }
}

SingleInstance::Outcome SingleInstance::listen() {
  if (lock_ == nullptr) return Outcome::Unavailable;
  const bool listening = openListening();
  lock_.reset();
  if (!listening) return Outcome::Unavailable;
  // Starts are answered from now on, whenever the event loop runs; what they ask waits
  // for serve.
  listenNotifier_ = std::make_unique<QSocketNotifier>(listenFd_, QSocketNotifier::Read);
  connect(listenNotifier_.get(), &QSocketNotifier::activated, this, &SingleInstance::acceptPending);
  QTimer::singleShot(0, this, &SingleInstance::acceptPending);
  return Outcome::Claimed;
}

bool SingleInstance::openListening() {
  const std::optional<sockaddr_un> address = addressOf(socketPath_);
  if (!address) return false;
  OwnedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return false;
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) return false;
  // Only this user may reach the socket. Until the mode is set, a connection from anyone
  // else is refused when it is taken (sameUser).
  if (::chmod(address->sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd.get(), SOMAXCONN) != 0) {
    ::unlink(address->sun_path);
    return false;
  }
  listenFd_ = fd.release();
  return true;
}

void SingleInstance::closeListening() {
  if (listenFd_ < 0) return;
  listenNotifier_.reset();
  retryTimer_.stop();
  // The name goes before the socket: once the socket is closed, a new start may put its
  // own at the name, which must then stay.
  ::unlink(QFile::encodeName(socketPath_).constData());
  ::close(std::exchange(listenFd_, -1));
}

void SingleInstance::stopListening() {
  closeListening();
  while (!clients_.empty()) dropClient(clients_.front().fd);
  idleTimer_.stop();
  controls_ = nullptr;
  pending_.clear();
}

void SingleInstance::stopListeningOnClose(QObject* window) { window->installEventFilter(this); }

bool SingleInstance::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close) stopListening();
  return QObject::eventFilter(watched, event);
}

SingleInstance::Delivery SingleInstance::handOver(const QByteArray& request, QLockFile* heldLock) {
  const std::optional<sockaddr_un> address = addressOf(socketPath_);
  if (!address) return Delivery::NoPlayer;
  OwnedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return Delivery::NoPlayer;
  // A local socket's connect and send both wait for at most the send timeout: a player
  // whose queue of connections is full, or that does not read, is given a second. The
  // answer may take longer: a player that is starting answers once its window is up.
  const timeval sendTimeout{kHandOverSeconds, 0};
  const timeval answerTimeout{kAnswerSeconds, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &answerTimeout, sizeof answerTimeout);
  int connected;
  do {
    connected = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
  } while (connected != 0 && errno == EINTR);
  // A connect retried after a signal may find itself made already.
  if (connected != 0 && errno != EISCONN) {
    switch (errno) {
      case ENOENT:
      case ECONNREFUSED:
      case ENOTDIR:
        return Delivery::NoPlayer;  // no socket there, or one nobody listens on
      case EACCES:
      case EPERM:
        return Delivery::Impostor;  // a socket this user may not reach
      default:
        return Delivery::Failed;  // a player is there but takes no one (its queue is full)
    }
  }
  if (!sameUser(fd.get())) return Delivery::Impostor;
  // A player of this user's listens: no other start can claim the socket now.
  if (heldLock != nullptr) heldLock->unlock();
  const QByteArray line = request + '\n';
  for (qsizetype sent = 0; sent < line.size();) {
    const ssize_t n =
        ::send(fd.get(), line.constData() + sent, std::size_t(line.size() - sent), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Delivery::Failed;
    sent += n;
  }
  // The request is the player's only when it says so.
  char answer[sizeof kTaken] = {};
  qsizetype got = 0;
  while (got < qsizetype(sizeof answer)) {
    const ssize_t n = ::recv(fd.get(), answer + got, sizeof answer - std::size_t(got), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Delivery::Failed;
    got += n;
  }
  return std::memcmp(answer, kTaken, sizeof answer) == 0 ? Delivery::Delivered : Delivery::Failed;
}

void SingleInstance::serve(PlayerControls& controls) {
  controls_ = &controls;
  // What came before is served at the next turn of the event loop.
  QTimer::singleShot(0, this, &SingleInstance::servePending);
}

void SingleInstance::servePending() {
  // In order; a load that runs the event loop may let a later one through meanwhile.
  while (controls_ != nullptr && !pending_.empty()) {
    const QByteArray request = pending_.front();
    pending_.pop_front();
    serveRequest(request);
  }
}

void SingleInstance::acceptPending() {
  if (listenFd_ < 0) return;
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;  // none waits
      // Out of descriptors (or of memory): a client held longest makes room; with none
      // to let go, the socket is left unwatched for a moment, since while a start waits
      // it stays readable and watching it would only spin.
      if (!clients_.empty()) {
        dropClient(clients_.front().fd);
        continue;
      }
      listenNotifier_->setEnabled(false);
      retryTimer_.start();
      return;
    }
    if (!sameUser(fd)) {
      ::close(fd);
      continue;
    }
    // Only so many connections are kept while their lines come in: the one held longest
    // goes for a new one.
    if (clients_.size() >= kMaxClients) dropClient(clients_.front().fd);
    Client& client = clients_.emplace_back();
    client.fd = fd;
    client.deadline = QDeadlineTimer(kClientIdleMs);
    client.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(client.notifier.get(), &QSocketNotifier::activated, this, [this, fd] { readClient(fd); });
    if (!idleTimer_.isActive()) idleTimer_.start();
    // The line may have come in whole before the connection was taken.
    readClient(fd);
  }
}

void SingleInstance::dropIdleClients() {
  while (!clients_.empty() && clients_.front().deadline.hasExpired()) dropClient(clients_.front().fd);
  if (clients_.empty()) idleTimer_.stop();
}

void SingleInstance::readClient(int fd) {
  const auto found =
      std::find_if(clients_.begin(), clients_.end(), [fd](const Client& c) { return c.fd == fd; });
  if (found == clients_.end()) return;
  QByteArray& line = found->line;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // the rest comes later
    if (n <= 0) break;  // the client went away in the middle of its line, or failed
    line.append(chunk, n);
    const qsizetype end = line.indexOf('\n');
    if (end >= 0) {
      // A line longer than any request is not ours, nor is one cut at the limit.
      if (end < kMaxRequest) {
        // The start ends once told; a load runs the event loop and may show a box, so it
        // happens after this handler, once the connection is done with.
        ::send(fd, kTaken, sizeof kTaken, MSG_NOSIGNAL | MSG_DONTWAIT);
        pending_.push_back(line.left(end).trimmed());
        QTimer::singleShot(0, this, &SingleInstance::servePending);
      }
      break;
    }
    if (line.size() > kMaxRequest) break;  // a line that never ends
  }
  dropClient(fd);
}

void SingleInstance::dropClient(int fd) {
  const auto found =
      std::find_if(clients_.begin(), clients_.end(), [fd](const Client& c) { return c.fd == fd; });
  if (found == clients_.end()) return;
  // The notifier may be the sender of the signal that is being handled.
  found->notifier->setEnabled(false);
  found->notifier.release()->deleteLater();
  ::close(fd);
  clients_.erase(found);
  // A descriptor is free again: the socket may be watched again.
  if (listenNotifier_ != nullptr && !listenNotifier_->isEnabled()) {
    retryTimer_.stop();
    listenNotifier_->setEnabled(true);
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
