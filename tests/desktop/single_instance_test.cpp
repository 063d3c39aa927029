// One player per user and display: the request a start sends, the socket's name, and a
// claim, a hand-over and a stale socket between two instances in one process.
#include "desktop/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>

#include "tests/desktop/fake_controls.h"

namespace tavro::desktop {
namespace {

using testing::FakeControls;

void touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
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
  QTemporaryDir dir_;
  QString socket_ = dir_.filePath(QStringLiteral("tavro-test"));
};

TEST_F(SingleInstanceTest, RequestNamesTheFileTheJoinedWordsName) {
  touch(dir_.filePath(QStringLiteral("my song.mod")));
  touch(dir_.filePath(QStringLiteral("ñandú %41\n.xm")));
  QDir(dir_.path()).mkdir(QStringLiteral("sub"));
  struct Case {
    QStringList params;
    QString workingDir;
    QString file;  // empty: the request names no file
  } cases[] = {
      {{}, dir_.path(), {}},
      {{dir_.filePath(QStringLiteral("my")), QStringLiteral("song.mod")},
       QStringLiteral("/"),
       dir_.filePath(QStringLiteral("my song.mod"))},
      {{QStringLiteral("my"), QStringLiteral("song.mod")},
       dir_.path(),
       dir_.filePath(QStringLiteral("my song.mod"))},
      {{QStringLiteral("../my song.mod")},
       dir_.filePath(QStringLiteral("sub")),
       dir_.filePath(QStringLiteral("my song.mod"))},
      {{QStringLiteral("ñandú %41\n.xm")}, dir_.path(), dir_.filePath(QStringLiteral("ñandú %41\n.xm"))},
      {{QStringLiteral("my  song.mod")}, dir_.path(), {}},  // words are joined with one space
      {{QStringLiteral("missing.mod")}, dir_.path(), {}},
      {{QStringLiteral("sub")}, dir_.path(), {}},  // a folder is no file
  };
  for (const Case& c : cases) {
    const QByteArray request = SingleInstance::requestFor(c.params, c.workingDir);
    SCOPED_TRACE(c.params.join(u'|').toStdString());
    EXPECT_FALSE(request.contains('\n'));
    EXPECT_EQ(SingleInstance::fileOfRequest(request), c.file);
    EXPECT_EQ(request.isEmpty(), c.file.isEmpty());
  }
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
  qunsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(QFileInfo(SingleInstance::socketPathFor(QStringLiteral(":0"))).absolutePath(),
            QFileInfo(QDir::tempPath()).absoluteFilePath());
  qputenv("XDG_RUNTIME_DIR", saved);
}

TEST_F(SingleInstanceTest, SecondStartHandsItsFileOrAsksForTheFace) {
  FakeControls controls;
  SingleInstance first(socket_);
  ASSERT_EQ(first.claimOrHandOver({}), SingleInstance::Outcome::Claimed);
  first.serve(controls);

  const QString song = dir_.filePath(QStringLiteral("a song.xm"));
  touch(song);
  SingleInstance second(socket_);
  EXPECT_EQ(second.claimOrHandOver(SingleInstance::requestFor({song}, dir_.path())),
            SingleInstance::Outcome::HandedOver);
  EXPECT_TRUE(spinUntil([&] { return !controls.calls.isEmpty(); }));
  EXPECT_EQ(controls.calls, QStringList{QStringLiteral("open ") + song});

  SingleInstance third(socket_);
  EXPECT_EQ(third.claimOrHandOver({}), SingleInstance::Outcome::HandedOver);
  EXPECT_TRUE(spinUntil([&] { return controls.calls.size() == 2; }));
  EXPECT_EQ(controls.calls.value(1), QStringLiteral("raise"));
}

TEST_F(SingleInstanceTest, RequestsBeforeServingAreServedAfterwards) {
  FakeControls controls;
  SingleInstance first(socket_);
  ASSERT_EQ(first.claimOrHandOver({}), SingleInstance::Outcome::Claimed);
  SingleInstance second(socket_);
  ASSERT_EQ(second.claimOrHandOver({}), SingleInstance::Outcome::HandedOver);
  first.serve(controls);
  EXPECT_TRUE(spinUntil([&] { return !controls.calls.isEmpty(); }));
  EXPECT_EQ(controls.calls, QStringList{QStringLiteral("raise")});
}

TEST_F(SingleInstanceTest, ARequestThatIsNotAFileDoesNothing) {
  FakeControls controls;
  SingleInstance first(socket_);
  ASSERT_EQ(first.claimOrHandOver({}), SingleInstance::Outcome::Claimed);
  first.serve(controls);
  SingleInstance second(socket_);
  EXPECT_EQ(second.claimOrHandOver("http://example.org/a.mod"), SingleInstance::Outcome::HandedOver);
  SingleInstance third(socket_);
  EXPECT_EQ(third.claimOrHandOver({}), SingleInstance::Outcome::HandedOver);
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
  SingleInstance second(socket_);
  EXPECT_EQ(second.claimOrHandOver({}), SingleInstance::Outcome::HandedOver);
  EXPECT_TRUE(spinUntil([&] { return !controls.calls.isEmpty(); }));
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
