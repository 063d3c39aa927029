// Where the settings live: beside the program when its folder keeps a Tavro.INI or
// takes new files, else in the user's configuration folder, made by the first write.
#include "util/settings_folder.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "tests/util/qt_print.h"
#include "util/settings.h"

namespace tavro::util {
namespace {

unsigned Mode(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// `body`'s answer as a user whom file modes bind: here, or, when the tests run as root,
// in a child process that becomes user "nobody". Nothing when no such user can be had.
std::optional<QString> AsUnprivilegedUser(const std::function<QString()>& body) {
  if (::geteuid() != 0) return body();
  int ends[2];
  if (::pipe(ends) != 0) return std::nullopt;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::close(ends[0]);
    constexpr uid_t kNobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0) {
      ::_exit(125);
    }
    const QByteArray answer = body().toUtf8();
    const bool sent = ::write(ends[1], answer.constData(), std::size_t(answer.size())) == answer.size();
    ::_exit(sent ? 0 : 125);
  }
  ::close(ends[1]);
  QByteArray answer;
  char buffer[256];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
  ::close(ends[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return QString::fromUtf8(answer);
}

TEST(UserSettingsFolder, FollowsXdgConfigHomeElseHome) {
  struct Case {
    const char *configHome, *home, *expected;
  };
  const Case cases[] = {
      {"/srv/cfg", "/home/ana", "/srv/cfg/tavro"},
      {"/srv/cfg/", "", "/srv/cfg/tavro"},
      {"", "/home/ana", "/home/ana/.config/tavro"},
      {"relative/cfg", "/home/ana", "/home/ana/.config/tavro"},  // a relative one is ignored
      {"", "", ""},
      {"cfg", "home", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.configHome) + " | " + c.home);
    EXPECT_EQ(userSettingsFolder(QString::fromUtf8(c.configHome), QString::fromUtf8(c.home)),
              QString::fromUtf8(c.expected));
  }
}

class ChooseSettingsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    ::chmod(QFile::encodeName(root_.path()).constData(), 0755);  // open to "nobody"
    ASSERT_TRUE(QDir(root_.path()).mkdir(QStringLiteral("program")));
  }
  void TearDown() override { ::chmod(QFile::encodeName(Program()).constData(), 0755); }

  QString Program() const { return root_.filePath(QStringLiteral("program")); }
  QString User() const { return root_.filePath(QStringLiteral("home/.config/tavro")); }
  std::optional<QString> Chosen() const {
    return AsUnprivilegedUser([this] { return chooseSettingsFolder(Program(), User()); });
  }
  void OpenProgramFolderToAll() const {
    ASSERT_EQ(::chmod(QFile::encodeName(Program()).constData(), 0777), 0);
  }

  QTemporaryDir root_;
};

// A per-user install or the build's own folder: a folder the user writes keeps them.
TEST_F(ChooseSettingsFolderTest, AWritableProgramFolderKeepsThem) {
  OpenProgramFolderToAll();
  const auto chosen = Chosen();
  if (!chosen) GTEST_SKIP() << "no unprivileged user to run as";
  EXPECT_EQ(*chosen, Program());
}

// A system install: the program folder takes no new file.
TEST_F(ChooseSettingsFolderTest, AReadOnlyProgramFolderSendsThemToTheUsersFolder) {
  ASSERT_EQ(::chmod(QFile::encodeName(Program()).constData(), 0555), 0);
  const auto chosen = Chosen();
  if (!chosen) GTEST_SKIP() << "no unprivileged user to run as";
  EXPECT_EQ(*chosen, User());
}

// A copy kept in one folder with its settings, even where it can no longer write them.
TEST_F(ChooseSettingsFolderTest, AnExistingTavroIniKeepsThemBesideTheProgram) {
  QFile ini(QDir(Program()).filePath(QStringLiteral("Tavro.INI")));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[Tavro]\nLoop=1\n");
  ini.close();
  ASSERT_EQ(::chmod(QFile::encodeName(Program()).constData(), 0555), 0);
  const auto chosen = Chosen();
  if (!chosen) GTEST_SKIP() << "no unprivileged user to run as";
  EXPECT_EQ(*chosen, Program());
}

// /usr belongs to the package manager: not written even by root, who may write there.
TEST(ChooseSettingsFolder, AProgramFolderUnderUsrIsNeverWritten) {
  const QString user = QStringLiteral("/home/ana/.config/tavro");
  EXPECT_EQ(chooseSettingsFolder(QStringLiteral("/usr/lib/tavro"), user), user);
  EXPECT_EQ(chooseSettingsFolder(QStringLiteral("/usr"), user), user);
  // Without a user folder (no HOME), the program's folder is all there is.
  EXPECT_EQ(chooseSettingsFolder(QStringLiteral("/usr/lib/tavro"), QString()),
            QStringLiteral("/usr/lib/tavro"));
}

// The user's folder and its missing parents are made private to the user, by the first
// write of the settings file and not before.
TEST(MakeSettingsFolder, TheFirstWriteMakesThePrivateFolder) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString config = root.filePath(QStringLiteral(".config"));
  const QString folder = config + QStringLiteral("/tavro");
  SettingsFile ini(folder + QStringLiteral("/Tavro.INI"));
  ini.makeFolderOnWrite();
  EXPECT_EQ(ini.readInteger(QStringLiteral("Tavro"), QStringLiteral("Loop"), 7), 7);
  EXPECT_FALSE(QFileInfo::exists(config));  // a read makes nothing

  ini.writeBool(QStringLiteral("Tavro"), QStringLiteral("Loop"), true);
  EXPECT_TRUE(ini.readBool(QStringLiteral("Tavro"), QStringLiteral("Loop"), false));
  EXPECT_EQ(Mode(config), 0700u);
  EXPECT_EQ(Mode(folder), 0700u);
  EXPECT_TRUE(makeSettingsFolder(folder));  // there already
}

TEST(MakeSettingsFolder, AFileInTheWayRefusesTheFolderAndTheWrite) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  QFile blocker(root.filePath(QStringLiteral(".config")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QString folder = root.filePath(QStringLiteral(".config/tavro"));
  EXPECT_FALSE(makeSettingsFolder(folder));
  SettingsFile ini(folder + QStringLiteral("/Tavro.INI"));
  ini.makeFolderOnWrite();
  EXPECT_THROW(ini.writeBool(QStringLiteral("Tavro"), QStringLiteral("Loop"), true), SettingsWriteError);
  EXPECT_FALSE(makeSettingsFolder(QString()));
}

}  // namespace
}  // namespace tavro::util
