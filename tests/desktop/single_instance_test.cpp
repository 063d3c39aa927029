// One player per user and display: the request a start sends (every file it names, by
// the names' bytes), the socket's name, and a claim, a hand-over and a stale socket
// between two instances in one process.
#include "desktop/single_instance.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/desktop/fake_controls.h"
#include "util/file_names.h"

namespace tavro::desktop {
namespace {

using testing::FakeControls;

void touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// A file by its name's bytes, which need not be UTF-8.
void touchBytes(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0) << path.constData();
  ::close(fd);
}

// Runs the event loop until `done` holds or a second has passed.
template <typename Predicate>
bool spinUntil(Predicate done) {
  QDeadlineTimer deadline(1000);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  // Another start with `request`, as another process would make it: on a thread of its
  // own while this one's event loop turns for the player, until the start knows its
  // outcome.
  SingleInstance::Outcome startAnother(const QByteArray& request) {
    std::atomic<bool> done = false;
    SingleInstance::Outcome outcome = SingleInstance::Outcome::Unavailable;
    std::thread start([&] {
      SingleInstance instance(socket_);
      outcome = instance.reserve(request);
      done = true;
    });
    QDeadlineTimer deadline(20000);
    while (!done && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    start.join();
    return outcome;
  }

  // QTemporaryDir would remove names by their UTF-8 reading and miss those that are not.
  ~SingleInstanceTest() override {
    std::filesystem::remove_all(QFile::encodeName(dir_.path()).toStdString());
  }

  QTemporaryDir dir_;
  QString socket_ = dir_.filePath(QStringLiteral("tavro-test"));
};

// A name that is no valid UTF-8: "canción" in Latin-1 bytes.
const QByteArray kLatin1Name = "canci\xf3n.xm";

TEST_F(SingleInstanceTest, RequestNamesTheFilesAFirstStartWouldPlay) {
  touch(dir_.filePath(QStringLiteral("my song.mod")));
  touch(dir_.filePath(QStringLiteral("ñandú %41\n.xm")));
  touch(dir_.filePath(QStringLiteral("b.it")));
  QDir(dir_.path()).mkdir(QStringLiteral("sub"));
  const QByteArray latin1Dir = QFile::encodeName(dir_.path()) + "/m\xfasica";
  ASSERT_EQ(::mkdir(latin1Dir.constData(), 0700), 0);
  touchBytes(latin1Dir + '/' + kLatin1Name);
  const QString latin1Folder = util::fileNameFromBytes(latin1Dir);
  const QString latin1File = util::fileNameFromBytes(latin1Dir + '/' + kLatin1Name);
  const QString song = dir_.filePath(QStringLiteral("my song.mod"));
  const QString other = dir_.filePath(QStringLiteral("b.it"));
  struct Case {
    QStringList params;
    QString workingDir;
    QStringList files;  // none: the request names no file
  } cases[] = {
      {{}, dir_.path(), {}},
      {{dir_.filePath(QStringLiteral("my")), QStringLiteral("song.mod")}, QStringLiteral("/"), {song}},
      {{QStringLiteral("my"), QStringLiteral("song.mod")}, dir_.path(), {song}},
      {{QStringLiteral("../my song.mod")}, dir_.filePath(QStringLiteral("sub")), {song}},
      {{QStringLiteral("ñandú %41\n.xm")}, dir_.path(), {dir_.filePath(QStringLiteral("ñandú %41\n.xm"))}},
      {{QStringLiteral("my  song.mod")}, dir_.path(), {}},  // words are joined with one space
      {{QStringLiteral("missing.mod")}, dir_.path(), {}},
      {{QStringLiteral("sub")}, dir_.path(), {}},  // a folder is no file
      // Several words that are each a file while their joined form is not: each file.
      {{QStringLiteral("b.it"), song}, dir_.path(), {other, song}},
      {{latin1File, QStringLiteral("sub/../b.it"), QStringLiteral("my song.mod")},
       dir_.path(),
       {latin1File, other, song}},
      {{QStringLiteral("b.it"), QStringLiteral("missing.mod")}, dir_.path(), {}},
      {{QStringLiteral("b.it"), QStringLiteral("sub")}, dir_.path(), {}},
      // Names of bytes that are no UTF-8, in a folder of such a name too.
      {{latin1File}, QStringLiteral("/"), {latin1File}},
      {{util::fileNameFromBytes(kLatin1Name)}, latin1Folder, {latin1File}},
  };
  for (const Case& c : cases) {
    const QByteArray request = SingleInstance::requestFor(c.params, c.workingDir);
    SCOPED_TRACE(c.params.join(u'|').toStdString());
    // One line of plain ASCII, one URL per file.
    EXPECT_FALSE(request.contains('\n'));
    EXPECT_TRUE(std::all_of(request.begin(), request.end(), [](char b) { return b > ' ' || b == ' '; }));
    EXPECT_EQ(request.isEmpty() ? 0 : request.split(' ').size(), c.files.size());
    EXPECT_EQ(SingleInstance::filesOfRequest(request), c.files);
  }
}

TEST_F(SingleInstanceTest, RequestsThatAreNotAllFileUrlsNameNothing) {
  for (const char* request :
       {"http://example.org/a.mod", "file://host/a.mod", "file:///a.mod http://example.org/b.mod",
        "file:///a.mod  file:///b.mod", "file:///a%00.mod", "file:relative.mod", "/a.mod"}) {
    EXPECT_EQ(SingleInstance::filesOfRequest(request), QStringList{}) << request;
  }
  // What QUrl writes for a local file reads back the same.
  const QString name = QStringLiteral("/tmp/ñandú #1 %41?.xm");
  EXPECT_EQ(SingleInstance::filesOfRequest(QUrl::fromLocalFile(name).toEncoded()), QStringList{name});
}

TEST_F(SingleInstanceTest, WorkingDirectoryKeepsEveryByte) {
  const QByteArray latin1Dir = QFile::encodeName(dir_.path()) + "/m\xfasica";
  ASSERT_EQ(::mkdir(latin1Dir.constData(), 0700), 0);
  const QString saved = QDir::currentPath();
  ASSERT_EQ(::chdir(latin1Dir.constData()), 0);
  const QString dir = SingleInstance::workingDirectory();
  ASSERT_EQ(::chdir(QFile::encodeName(saved).constData()), 0);
  EXPECT_EQ(util::fileNameBytes(dir), latin1Dir);
}

TEST_F(SingleInstanceTest, SocketIsNamedForUserAndDisplay) {
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit());
  const QString zero = SingleInstance::socketPathFor(QStringLiteral(":0"));
  EXPECT_EQ(QFileInfo(zero).absolutePath(), dir_.path());
  EXPECT_TRUE(QFileInfo(zero).fileName().contains(QString::number(::getuid())));
  EXPECT_EQ(SingleInstance::socketPathFor(QStringLiteral(":0.0")), zero);  // the same display
  EXPECT_NE(SingleInstance::socketPathFor(QStringLiteral(":1")), zero);
  EXPECT_NE(SingleInstance::socketPathFor(QStringLiteral("host:0")), zero);
  EXPECT_FALSE(QFileInfo(SingleInstance::socketPathFor(QStringLiteral("a/b:0"))).fileName().contains(u'/'));
  qputenv("XDG_RUNTIME_DIR", saved);
}

// Without a runtime folder (or with one others may enter) the socket lies in a folder of
// the user's alone in the temporary folder; a folder of that name that is not the user's
// alone gives no socket, and a start then runs alone.
TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheSocketIsInAPrivateOne) {
  const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
  const QByteArray savedTemp = qgetenv("TMPDIR");
  const QString shared = dir_.filePath(QStringLiteral("shared"));
  ASSERT_TRUE(QDir().mkdir(shared));
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
  qputenv("TMPDIR", QFile::encodeName(shared));
  const QByteArray folder = QFile::encodeName(shared) + "/tavro-" + QByteArray::number(::getuid());
  const QString open = dir_.filePath(QStringLiteral("open"));
  ASSERT_TRUE(QDir().mkdir(open));
  ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
  for (const QByteArray& runtime : {QByteArray(), QFile::encodeName(open), QByteArray("/no/such/folder")}) {
    SCOPED_TRACE(runtime.constData());
    qputenv("XDG_RUNTIME_DIR", runtime);
    const QString path = SingleInstance::socketPathFor(QStringLiteral(":0"));
    EXPECT_EQ(QFile::encodeName(QFileInfo(path).absolutePath()), folder);
    struct stat info {};
    ASSERT_EQ(::lstat(folder.constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
  qunsetenv("XDG_RUNTIME_DIR");
  // Opened to others, or a link to a folder of the user's: neither is the private folder.
  ASSERT_EQ(::chmod(folder.constData(), 0777), 0);
  EXPECT_EQ(SingleInstance::socketPathFor(QStringLiteral(":0")), QString());
  ASSERT_EQ(::rmdir(folder.constData()), 0);
  ASSERT_EQ(::symlink(QFile::encodeName(dir_.path()).constData(), folder.constData()), 0);
  const QString none = SingleInstance::socketPathFor(QStringLiteral(":0"));
  EXPECT_EQ(none, QString());
  SingleInstance start(none);
  EXPECT_EQ(start.claimOrHandOver({}), SingleInstance::Outcome::Unavailable);
  qputenv("XDG_RUNTIME_DIR", savedRuntime);
  if (savedTemp.isNull()) {
    qunsetenv("TMPDIR");
  } else {
    qputenv("TMPDIR", savedTemp);
  }
}

// Another user who listens at the socket's path first (a socket open to everyone) is
// told nothing: the start does not hand its file to it but runs its own player.
TEST_F(SingleInstanceTest, AnotherUsersSocketIsToldNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to become another user";
  ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0777), 0);
  int ready[2], heard[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(heard), 0);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The impostor: user nobody, its socket at the path, open to all; it writes what it
    // receives to `heard`.
    constexpr uid_t kNobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0)
      ::_exit(125);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socket_);
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.constData(), 0777) != 0 || ::listen(fd, 8) != 0)
      ::_exit(124);
    if (::write(ready[1], "r", 1) != 1) ::_exit(123);
    const int client = ::accept(fd, nullptr, nullptr);
    char bytes[256];
    for (ssize_t n; client >= 0 && (n = ::read(client, bytes, sizeof bytes)) > 0;) {
      if (::write(heard[1], bytes, std::size_t(n)) != n) break;
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(heard[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the impostor could not listen";

  const QString song = dir_.filePath(QStringLiteral("private song.xm"));
  touch(song);
  SingleInstance start(socket_);
  EXPECT_EQ(start.claimOrHandOver(SingleInstance::requestFor({song}, dir_.path())),
            SingleInstance::Outcome::Unavailable);
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  QByteArray received;
  char chunk[256];
  for (ssize_t n; (n = ::read(heard[0], chunk, sizeof chunk)) > 0;) received.append(chunk, n);
  ::close(ready[0]);
  ::close(heard[0]);
  EXPECT_EQ(received, QByteArray());
}

TEST_F(SingleInstanceTest, SecondStartHandsItsFileOrAsksForTheFace) {
  FakeControls controls;
  SingleInstance first(socket_);
  ASSERT_EQ(first.claimOrHandOver({}), SingleInstance::Outcome::Claimed);
  first.serve(controls);

  const QString song = dir_.filePath(QStringLiteral("a song.xm"));
  touch(song);
  EXPECT_EQ(startAnother(SingleInstance::requestFor({song}, dir_.path())),
            SingleInstance::Outcome::HandedOver);
  EXPECT_TRUE(spinUntil([&] { return !controls.calls.isEmpty(); }));
  EXPECT_EQ(controls.calls, QStringList{QStringLiteral("open ") + song});

  EXPECT_EQ(startAnother({}), SingleInstance::Outcome::HandedOver);
  EXPECT_TRUE(spinUntil([&] { return controls.calls.size() == 2; }));
  EXPECT_EQ(controls.calls.value(1), QStringLiteral("raise"));
}

// Files opened together from a file manager come as one word each; a name's bytes need
// not be UTF-8. One file is opened alone, several as the list.
TEST_F(SingleInstanceTest, SecondStartHandsEveryFileItNames) {
  FakeControls controls;
  SingleInstance first(socket_);
  ASSERT_EQ(first.claimOrHandOver({}), SingleInstance::Outcome::Claimed);
  first.serve(controls);

  const QString one = dir_.filePath(QStringLiteral("one.xm"));
  const QString two = dir_.filePath(QStringLiteral("two words.mod"));
  touch(one);
  touch(two);
  touchBytes(QFile::encodeName(dir_.path()) + '/' + kLatin1Name);
  const QString latin1 = util::fileNameFromBytes(QFile::encodeName(dir_.path()) + '/' + kLatin1Name);
  const QStringList starts[] = {{two, one}, {latin1}, {one, latin1}};
  const QStringList expected{QStringLiteral("open list ") + two + u'|' + one,
                             QStringLiteral("open ") + latin1,
                             QStringLiteral("open list ") + one + u'|' + latin1};
  for (const QStringList& words : starts) {
    EXPECT_EQ(startAnother(SingleInstance::requestFor(words, QStringLiteral("/"))),
              SingleInstance::Outcome::HandedOver);
  }
  EXPECT_TRUE(spinUntil([&] { return controls.calls.size() == 3; }));
  EXPECT_EQ(controls.calls, expected);
}

TEST_F(SingleInstanceTest, RequestsBeforeServingAreServedAfterwards) {
  FakeControls controls;
  SingleInstance first(socket_);
  ASSERT_EQ(first.claimOrHandOver({}), SingleInstance::Outcome::Claimed);
  ASSERT_EQ(startAnother({}), SingleInstance::Outcome::HandedOver);
  first.serve(controls);
  EXPECT_TRUE(spinUntil([&] { return !controls.calls.isEmpty(); }));
  EXPECT_EQ(controls.calls, QStringList{QStringLiteral("raise")});
}

// A start that reserves the socket before it can listen (it listens once its application
// object is there) holds another start off meanwhile; once it listens, that start hands
// its request over to it.
TEST_F(SingleInstanceTest, AStartWaitsForAReservedSocketToListen) {
  FakeControls controls;
  SingleInstance first(socket_);
  ASSERT_EQ(first.reserve({}), SingleInstance::Outcome::Reserved);
  std::atomic<bool> done = false;
  SingleInstance::Outcome outcome = SingleInstance::Outcome::Unavailable;
  std::thread second([&] {
    SingleInstance start(socket_);
    outcome = start.reserve({});
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(done);
  EXPECT_EQ(first.listen(), SingleInstance::Outcome::Claimed);
  // The start is told once the player's event loop turns, before it serves.
  EXPECT_TRUE(spinUntil([&] { return done.load(); }));
  second.join();
  EXPECT_EQ(outcome, SingleInstance::Outcome::HandedOver);
  first.serve(controls);
  EXPECT_TRUE(spinUntil([&] { return !controls.calls.isEmpty(); }));
  EXPECT_EQ(controls.calls, QStringList{QStringLiteral("raise")});
}

// A start that holds the lock a long time (one starting slowly, or waiting for a player)
// keeps no other start from handing its file to the player that answers.
TEST_F(SingleInstanceTest, AHeldLockKeepsNoStartFromAnAnsweringPlayer) {
  FakeControls controls;
  SingleInstance first(socket_);
  ASSERT_EQ(first.claimOrHandOver({}), SingleInstance::Outcome::Claimed);
  first.serve(controls);
  QLockFile held(socket_ + QStringLiteral(".lock"));
  ASSERT_TRUE(held.tryLock(0));
  const QString song = dir_.filePath(QStringLiteral("song.xm"));
  touch(song);
  EXPECT_EQ(startAnother(SingleInstance::requestFor({song}, dir_.path())),
            SingleInstance::Outcome::HandedOver);
  EXPECT_TRUE(spinUntil([&] { return !controls.calls.isEmpty(); }));
  EXPECT_EQ(controls.calls, QStringList{QStringLiteral("open ") + song});
}

// A player that is asked to close ("Salir") takes no request from then on, and serves
// none it took: the next start runs its own player.
TEST_F(SingleInstanceTest, APlayerThatClosesLeavesTheNextStartItsOwn) {
  FakeControls controls;
  QObject window;
  SingleInstance first(socket_);
  ASSERT_EQ(first.claimOrHandOver({}), SingleInstance::Outcome::Claimed);
  first.serve(controls);
  first.stopListeningOnClose(&window);
  QCloseEvent close;
  QCoreApplication::sendEvent(&window, &close);
  EXPECT_FALSE(QFileInfo::exists(socket_));
  std::thread start([this] {
    SingleInstance second(socket_);
    EXPECT_EQ(second.reserve({}), SingleInstance::Outcome::Reserved);
  });
  start.join();
  QCoreApplication::processEvents();
  EXPECT_TRUE(controls.calls.isEmpty()) << controls.calls.join(u',').toStdString();
}

TEST_F(SingleInstanceTest, ARequestThatIsNotAFileDoesNothing) {
  FakeControls controls;
  SingleInstance first(socket_);
  ASSERT_EQ(first.claimOrHandOver({}), SingleInstance::Outcome::Claimed);
  first.serve(controls);
  EXPECT_EQ(startAnother("http://example.org/a.mod"), SingleInstance::Outcome::HandedOver);
  EXPECT_EQ(startAnother({}), SingleInstance::Outcome::HandedOver);
  // Requests are served in order: once the face is raised the first one was passed over.
  EXPECT_TRUE(spinUntil([&] { return !controls.calls.isEmpty(); }));
  EXPECT_EQ(controls.calls, QStringList{QStringLiteral("raise")});
}

// What a crashed player leaves: a socket bound at the path that nobody listens on, or
// any other file there.
TEST_F(SingleInstanceTest, StaleSocketIsReplaced) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(socket_);
  ASSERT_LT(std::size_t(path.size()), sizeof(address.sun_path));
  std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
  ASSERT_TRUE(QFileInfo::exists(socket_));

  FakeControls controls;
  SingleInstance first(socket_);
  ASSERT_EQ(first.claimOrHandOver({}), SingleInstance::Outcome::Claimed);
  first.serve(controls);
  EXPECT_EQ(startAnother({}), SingleInstance::Outcome::HandedOver);
  EXPECT_TRUE(spinUntil([&] { return !controls.calls.isEmpty(); }));
}

// Only this user may reach the socket, even where it lies in a shared temporary folder.
TEST_F(SingleInstanceTest, SocketIsTheUsersAlone) {
  SingleInstance first(socket_);
  ASSERT_EQ(first.claimOrHandOver({}), SingleInstance::Outcome::Claimed);
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(socket_).constData(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// What reaches the socket that is not a whole request line: a line cut off by its
// client, a line longer than any request (with or without its end), a client that says
// nothing and stays. None is served, none holds up the start that comes after them.
TEST_F(SingleInstanceTest, WhatIsNotAWholeLineIsDropped) {
  FakeControls controls;
  SingleInstance first(socket_);
  ASSERT_EQ(first.claimOrHandOver({}), SingleInstance::Outcome::Claimed);
  first.serve(controls);

  const QString song = dir_.filePath(QStringLiteral("song.xm"));
  touch(song);
  const QByteArray request = SingleInstance::requestFor({song}, dir_.path());
  const auto connectRaw = [this] {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socket_);
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    return fd;
  };
  // Many names, as a request would carry them, over the limit of a request.
  QByteArray huge = request;
  while (huge.size() < 2 * 1024 * 1024) huge += ' ' + request;
  const QByteArray sends[] = {request, huge, huge + '\n'};
  const int silent = connectRaw();
  for (const QByteArray& bytes : sends) {
    std::atomic<bool> sent = false;
    // A long line fills the socket's buffer: the player reads it while the loop runs.
    std::thread client([&] {
      const int fd = connectRaw();
      for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.constData() + at, std::size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (n <= 0) break;  // the player dropped the line before its end
        at += n;
      }
      ::close(fd);
      sent = true;
    });
    EXPECT_TRUE(spinUntil([&] { return sent.load(); }));
    client.join();
  }
  EXPECT_EQ(startAnother({}), SingleInstance::Outcome::HandedOver);
  EXPECT_TRUE(spinUntil([&] { return !controls.calls.isEmpty(); }));
  EXPECT_EQ(controls.calls, QStringList{QStringLiteral("raise")});
  ::close(silent);
}

TEST_F(SingleInstanceTest, LeftoverFileIsReplaced) {
  touch(socket_);
  SingleInstance first(socket_);
  EXPECT_EQ(first.claimOrHandOver({}), SingleInstance::Outcome::Claimed);
}

TEST_F(SingleInstanceTest, SocketGoesWhenThePlayerEnds) {
  {
    SingleInstance first(socket_);
    ASSERT_EQ(first.claimOrHandOver({}), SingleInstance::Outcome::Claimed);
    EXPECT_TRUE(QFileInfo::exists(socket_));
  }
  EXPECT_FALSE(QFileInfo::exists(socket_));
  SingleInstance again(socket_);
  EXPECT_EQ(again.claimOrHandOver({}), SingleInstance::Outcome::Claimed);
}

}  // namespace
}  // namespace tavro::desktop
