// Tests of the settings file. Each case writes a temporary INI file, acts on it through
// SettingsFile and reads the bytes back.
#include "util/settings.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "tests/util/qt_print.h"

namespace tavro::util {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  QString Path(const QString& name = QStringLiteral("Tavro.INI")) const { return dir_.filePath(name); }

  void Put(const QByteArray& bytes) const { Put(Path(), bytes); }
  static void Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }

  QByteArray Bytes() const { return Bytes(Path()); }
  static QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
  }

  static ino_t Inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
  }
  static mode_t Mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }

  // The text of the exception a refused write raises, or "" when nothing was raised.
  static std::string Refusal(SettingsFile& ini, const QString& section, const QString& key,
                             const QString& value) {
    try {
      ini.writeString(section, key, value);
    } catch (const SettingsWriteError& e) {
      return e.what();
    }
    return {};
  }

  // Runs `body` as a user whom file permissions bind, and returns what it returns: in
  // this process, or, when the tests run as root (whom permissions do not bind), in a
  // child process switched to the unprivileged user "nobody". Nothing when no such user
  // can be had or it cannot reach the test's files.
  static std::optional<int> AsUnprivilegedUser(const std::function<int()>& body) {
    if (::geteuid() != 0) return body();
    constexpr int kCannot = 125;
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
      constexpr uid_t kNobody = 65534;
      if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
          ::setresuid(kNobody, kNobody, kNobody) != 0) {
        ::_exit(kCannot);
      }
      int code = kCannot;
      try {
        code = body();
      } catch (...) {
        code = kCannot - 1;
      }
      ::_exit(code);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == kCannot) {
      return std::nullopt;
    }
    return WEXITSTATUS(status);
  }

  // Runs `write` under a file size limit of `bytes`, as a full disk would stop it.
  static void WithFileSizeLimit(rlim_t bytes, const std::function<void()>& write) {
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
    try {
      write();
    } catch (...) {
      ::setrlimit(RLIMIT_FSIZE, &saved);
      std::signal(SIGXFSZ, previousHandler);
      throw;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
  }

  QTemporaryDir dir_;
};

// Missing file: every read gives its default, and reading creates nothing.
TEST_F(SettingsTest, MissingFileGivesDefaults) {
  const SettingsFile ini(Path());
  EXPECT_EQ(ini.readString(QStringLiteral("Tavro"), QStringLiteral("LastDir"), QStringLiteral(".")),
            QStringLiteral("."));
  EXPECT_EQ(ini.readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 50), 50);
  EXPECT_EQ(ini.readInteger(QStringLiteral("GUI"), QStringLiteral("Color1"), 255), 255);
  EXPECT_FALSE(ini.readBool(QStringLiteral("Tavro"), QStringLiteral("Loop"), false));
  EXPECT_TRUE(ini.readBool(QStringLiteral("Tavro"), QStringLiteral("Loop"), true));
  EXPECT_FALSE(QFile::exists(Path()));
}

// Missing key or section in an existing file: the default.
TEST_F(SettingsTest, MissingKeyGivesDefault) {
  Put("[GUI]\nColor1=16711680\n");
  const SettingsFile ini(Path());
  EXPECT_EQ(ini.readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 50), 50);
  EXPECT_EQ(ini.readString(QStringLiteral("Tavro"), QStringLiteral("Piel"), QStringLiteral("Sin Piel")),
            QStringLiteral("Sin Piel"));
  EXPECT_EQ(ini.readInteger(QStringLiteral("GUI"), QStringLiteral("Color1"), 255), 16711680);
}

// Integers: optional sign and decimal digits, or 0x hexadecimal; the whole value must be
// a number, anything else gives the default.
TEST_F(SettingsTest, IntegerValues) {
  struct Case {
    const char* stored;
    int expected;
  };
  constexpr int kDef = -777;
  const Case cases[] = {
      {"0x1E", 30},
      {"0X1e", 30},
      {"30", 30},
      {"+7", 7},
      {"-12", -12},
      {"  45  ", 45},
      {"\"42\"", 42},
      {"'42'", 42},
      {"0xFFFFFFFF", -1},
      {"0x7FFFFFFF", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483647", INT32_MAX},
      {"007", 7},
      {"", kDef},
      {"abc", kDef},
      {"12abc", kDef},
      {"1 2", kDef},
      {"0x", kDef},
      {"0xG1", kDef},
      {"0x100000000", kDef},
      {"2147483648", kDef},
      {"-2147483649", kDef},
      {"-", kDef},
      {"+", kDef},
      {"-0x10", kDef},
      {"1.5", kDef},
      {"٣", kDef},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Put(QByteArray("[GUI]\nDark=") + c.stored + "\n");
    EXPECT_EQ(SettingsFile(Path()).readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), kDef),
              c.expected);
  }
}

// Booleans: an integer that is true when non-zero, written as 0 or 1.
TEST_F(SettingsTest, BooleanValues) {
  Put("[Tavro]\nA=1\nB=0\nC=2\nD=yes\n");
  SettingsFile ini(Path());
  EXPECT_TRUE(ini.readBool(QStringLiteral("Tavro"), QStringLiteral("A"), false));
  EXPECT_FALSE(ini.readBool(QStringLiteral("Tavro"), QStringLiteral("B"), true));
  EXPECT_TRUE(ini.readBool(QStringLiteral("Tavro"), QStringLiteral("C"), false));
  EXPECT_TRUE(ini.readBool(QStringLiteral("Tavro"), QStringLiteral("D"), true));
  EXPECT_FALSE(ini.readBool(QStringLiteral("Tavro"), QStringLiteral("D"), false));
  ini.writeBool(QStringLiteral("Tavro"), QStringLiteral("A"), false);
  ini.writeBool(QStringLiteral("Tavro"), QStringLiteral("Loop"), true);
  ini.writeInteger(QStringLiteral("Tavro"), QStringLiteral("N"), -40);
  EXPECT_EQ(Bytes(), QByteArray("[Tavro]\nA=0\nB=0\nC=2\nD=yes\nLoop=1\nN=-40\n"));
}

// A path with spaces is written unquoted and read back unchanged.
TEST_F(SettingsTest, PathWithSpacesRoundTripsUnquoted) {
  const QString skin = QStringLiteral("/home/ana/Mis pieles/piel de año.bmp");
  SettingsFile ini(Path());
  ini.writeString(QStringLiteral("GUI"), QStringLiteral("Piel"), skin);
  EXPECT_EQ(Bytes(), QStringLiteral("[GUI]\nPiel=%1\n").arg(skin).toUtf8());
  EXPECT_EQ(ini.readString(QStringLiteral("GUI"), QStringLiteral("Piel"), QStringLiteral("Sin Piel")), skin);
}

// Spaces around names and values are trimmed; a value in matching quotes is read
// without them; an empty value is a value, not a missing key.
TEST_F(SettingsTest, TrimsAndUnquotes) {
  Put("  [ GUI ]  \n  Piel   =   C:\\Mis pieles\\a.bmp   \nQ1=\"  quoted  \"\nQ2='single'\n"
      "Q3=\"mismatched'\nQ4=\"\nEmpty=\n");
  const SettingsFile ini(Path());
  const auto read = [&](const char* key) {
    return ini.readString(QStringLiteral("GUI"), QString::fromUtf8(key), QStringLiteral("<def>"));
  };
  EXPECT_EQ(read("Piel"), QStringLiteral("C:\\Mis pieles\\a.bmp"));
  EXPECT_EQ(read("Q1"), QStringLiteral("  quoted  "));
  EXPECT_EQ(read("Q2"), QStringLiteral("single"));
  EXPECT_EQ(read("Q3"), QStringLiteral("\"mismatched'"));
  EXPECT_EQ(read("Q4"), QStringLiteral("\""));
  EXPECT_EQ(read("Empty"), QString());
}

// Section and key names match without regard to case; a write keeps the file's spelling.
TEST_F(SettingsTest, NamesMatchWithoutCase) {
  Put("[gui]\nDARK=7\n[TAVRO]\nlastdir=/música/\n");
  SettingsFile ini(Path());
  EXPECT_EQ(ini.readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 50), 7);
  EXPECT_EQ(ini.readString(QStringLiteral("Tavro"), QStringLiteral("LastDir"), QStringLiteral(".")),
            QStringLiteral("/música/"));
  ini.writeInteger(QStringLiteral("Gui"), QStringLiteral("dark"), 8);
  EXPECT_EQ(Bytes(), QByteArray("[gui]\nDARK=8\n[TAVRO]\nlastdir=/música/\n"));
}

// Writing one key changes only that key's line: comments, blank lines, other sections,
// other keys and lines the format does not define stay byte for byte.
TEST_F(SettingsTest, OneKeyWriteLeavesTheRestByteForByte) {
  const QByteArray before =
      "; Tavro settings\n"
      "# edited by hand\n"
      "\n"
      "[Tavro]\n"
      "  LastDir = /home/ana/música/  \n"
      "Loop=1\n"
      "this line means nothing\n"
      "[GUI\n"
      "\n"
      "[GUI]   ; trailing remark\n"
      "Color1 = 255\n"
      "\tDark\t=\t50\t\n"
      "; between keys\n"
      "Color2=65280\n"
      "\n"
      "[Other]\n"
      "Dark=99\n";
  Put(before);
  SettingsFile ini(Path());
  ini.writeInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 40);
  QByteArray expected = before;
  expected.replace("\tDark\t=\t50\t\n", "Dark=40\n");
  EXPECT_EQ(Bytes(), expected);
  EXPECT_EQ(ini.readInteger(QStringLiteral("Other"), QStringLiteral("Dark"), 0), 99);
  EXPECT_EQ(ini.readString(QStringLiteral("Tavro"), QStringLiteral("LastDir"), QString()),
            QStringLiteral("/home/ana/música/"));
}

// A new key goes after the last key line of its section, before the comments and blank
// lines that follow it; a new section goes at the end of the file.
TEST_F(SettingsTest, NewKeysAndSectionsGoAtTheEnd) {
  Put("[Tavro]\nLoop=0\n; about GUI\n\n[GUI]\n");
  SettingsFile ini(Path());
  ini.writeString(QStringLiteral("Tavro"), QStringLiteral("LastDir"), QStringLiteral("/tmp/"));
  ini.writeInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 40);
  ini.writeInteger(QStringLiteral("GUI"), QStringLiteral("Color1"), 255);
  ini.writeInteger(QStringLiteral("New"), QStringLiteral("X"), 1);
  EXPECT_EQ(
      Bytes(),
      QByteArray("[Tavro]\nLoop=0\nLastDir=/tmp/\n; about GUI\n\n[GUI]\nDark=40\nColor1=255\n[New]\nX=1\n"));
}

// CRLF files stay CRLF for changed, added and new-section lines; a new file uses "\n".
TEST_F(SettingsTest, LineEndingsKept) {
  Put("[Tavro]\r\nLoop=0\r\n\r\n[GUI]\r\nDark=50\r\n");
  SettingsFile ini(Path());
  ini.writeInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 70);
  ini.writeBool(QStringLiteral("Tavro"), QStringLiteral("BarraPiel"), true);
  ini.writeInteger(QStringLiteral("Extra"), QStringLiteral("K"), 5);
  EXPECT_EQ(Bytes(),
            QByteArray("[Tavro]\r\nLoop=0\r\nBarraPiel=1\r\n\r\n[GUI]\r\nDark=70\r\n[Extra]\r\nK=5\r\n"));

  SettingsFile fresh(Path(QStringLiteral("new.ini")));
  fresh.writeInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 1);
  EXPECT_EQ(Bytes(Path(QStringLiteral("new.ini"))), QByteArray("[GUI]\nDark=1\n"));
}

// A file whose last line has no line ending.
TEST_F(SettingsTest, MissingFinalNewline) {
  SettingsFile ini(Path());
  Put("[GUI]\nDark=5");
  ini.writeInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 6);
  EXPECT_EQ(Bytes(), QByteArray("[GUI]\nDark=6"));
  ini.writeInteger(QStringLiteral("GUI"), QStringLiteral("Color1"), 255);
  EXPECT_EQ(Bytes(), QByteArray("[GUI]\nDark=6\nColor1=255\n"));

  Put("[GUI]");
  ini.writeInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 1);
  EXPECT_EQ(Bytes(), QByteArray("[GUI]\nDark=1\n"));

  Put("[GUI]\r\n; last");
  ini.writeInteger(QStringLiteral("Tavro"), QStringLiteral("Loop"), 1);
  EXPECT_EQ(Bytes(), QByteArray("[GUI]\r\n; last\r\n[Tavro]\r\nLoop=1\r\n"));

  // A last line cut inside its "\r\n": the new key still gets a line of its own.
  Put("[GUI]\r\nDark=5\r");
  ini.writeInteger(QStringLiteral("GUI"), QStringLiteral("Color1"), 255);
  EXPECT_EQ(Bytes(), QByteArray("[GUI]\r\nDark=5\r\r\nColor1=255\r\n"));
  EXPECT_EQ(ini.readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 0), 5);
  EXPECT_EQ(ini.readInteger(QStringLiteral("GUI"), QStringLiteral("Color1"), 0), 255);
}

// A string read is cut at 1024 characters, never in the middle of one.
TEST_F(SettingsTest, StringsCutAt1024Characters) {
  SettingsFile ini(Path());
  ini.writeString(QStringLiteral("GUI"), QStringLiteral("Piel"), QString(3000, u'a'));
  EXPECT_EQ(ini.readString(QStringLiteral("GUI"), QStringLiteral("Piel"), QString()), QString(1024, u'a'));

  // 1023 letters, then "é" written as e and a combining accent: the 1024th character
  // is both code points.
  const QString accented = QString(1023, u'b') + QStringLiteral("e\u0301") + QStringLiteral("xyz");
  ini.writeString(QStringLiteral("GUI"), QStringLiteral("Piel"), accented);
  EXPECT_EQ(ini.readString(QStringLiteral("GUI"), QStringLiteral("Piel"), QString()), accented.left(1025));
  EXPECT_EQ(ini.readString(QStringLiteral("GUI"), QStringLiteral("Missing"), QString(2000, u'c')),
            QString(1024, u'c'));
}

// There is no cache: a change by another writer shows at the next read.
TEST_F(SettingsTest, EveryReadReadsTheFile) {
  const SettingsFile reader(Path());
  SettingsFile writer(Path());
  writer.writeInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 10);
  EXPECT_EQ(reader.readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 50), 10);
  Put("[GUI]\nDark=20\n");
  EXPECT_EQ(reader.readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 50), 20);
  writer.writeInteger(QStringLiteral("GUI"), QStringLiteral("Color1"), 1);
  EXPECT_EQ(Bytes(), QByteArray("[GUI]\nDark=20\nColor1=1\n"));
}

// A read-only file refuses the write with the file name in the message, even to a user
// who could override its permissions, and stays as it was.
TEST_F(SettingsTest, RefusedWriteReadOnlyFile) {
  const QByteArray before = "[GUI]\nDark=50\n";
  Put(before);
  ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0444), 0);
  SettingsFile ini(Path());
  EXPECT_EQ(Refusal(ini, QStringLiteral("GUI"), QStringLiteral("Dark"), QStringLiteral("40")),
            ("Unable to write to " + Path()).toStdString());
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(Mode(Path()), 0444u);
}

// A folder where the file should be, or a folder that does not exist, refuses the write.
TEST_F(SettingsTest, RefusedWriteFolderInPlace) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("Tavro.INI")));
  SettingsFile ini(Path());
  EXPECT_EQ(Refusal(ini, QStringLiteral("GUI"), QStringLiteral("Dark"), QStringLiteral("40")),
            ("Unable to write to " + Path()).toStdString());
  EXPECT_TRUE(QFileInfo(Path()).isDir());
  EXPECT_EQ(ini.readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 50), 50);

  const QString nowhere = dir_.filePath(QStringLiteral("no such folder/Tavro.INI"));
  SettingsFile lost(nowhere);
  EXPECT_EQ(Refusal(lost, QStringLiteral("GUI"), QStringLiteral("Dark"), QStringLiteral("40")),
            ("Unable to write to " + nowhere).toStdString());
}

// A value the system refused is written with the next write that succeeds, so that the
// file ends up saying what the program set; a later value of the same key wins, and a
// value that could never stand in the file is not owed.
TEST_F(SettingsTest, RefusedWritesGoWithTheNextOne) {
  Put("[Tavro]\nLoop=1\n");
  SettingsFile ini(Path());
  const QByteArray native = QFile::encodeName(Path());
  ASSERT_EQ(::chmod(native.constData(), 0444), 0);
  EXPECT_NE(Refusal(ini, QStringLiteral("Tavro"), QStringLiteral("Loop"), QStringLiteral("0")), "");
  EXPECT_NE(Refusal(ini, QStringLiteral("GUI"), QStringLiteral("Dark"), QStringLiteral("40")), "");
  EXPECT_NE(Refusal(ini, QStringLiteral("GUI"), QStringLiteral("Piel"), QStringLiteral("a\nb")), "");
  EXPECT_EQ(Bytes(), QByteArray("[Tavro]\nLoop=1\n"));
  ASSERT_EQ(::chmod(native.constData(), 0644), 0);
  ini.writeString(QStringLiteral("Tavro"), QStringLiteral("LastDir"), QStringLiteral("/music/"));
  EXPECT_EQ(Bytes(), QByteArray("[Tavro]\nLoop=0\nLastDir=/music/\n[GUI]\nDark=40\n"));

  // Owed once, then set again before it could be written: the new value.
  ASSERT_EQ(::chmod(native.constData(), 0444), 0);
  EXPECT_NE(Refusal(ini, QStringLiteral("Tavro"), QStringLiteral("Loop"), QStringLiteral("1")), "");
  ASSERT_EQ(::chmod(native.constData(), 0644), 0);
  ini.writeBool(QStringLiteral("tavro"), QStringLiteral("loop"), false);
  EXPECT_EQ(Bytes(), QByteArray("[Tavro]\nLoop=0\nLastDir=/music/\n[GUI]\nDark=40\n"));
  // Nothing is owed any more.
  ini.writeInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 41);
  EXPECT_EQ(Bytes(), QByteArray("[Tavro]\nLoop=0\nLastDir=/music/\n[GUI]\nDark=41\n"));
}

// Two players writing one file at once, each its own keys: no write of either is lost
// (each read, change and replace is locked against the other's).
TEST_F(SettingsTest, TwoProcessesWritingOneFileLoseNothing) {
  Put("[Tavro]\n");
  constexpr int kWrites = 150;
  std::fflush(nullptr);
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = ::fork();
    ASSERT_GE(writers[w], 0);
    if (writers[w] == 0) {
      SettingsFile ini(Path());
      int status = 0;
      for (int i = 0; i < kWrites; ++i) {
        try {
          ini.writeInteger(QStringLiteral("Tavro"), QStringLiteral("K%1_%2").arg(w).arg(i), i);
        } catch (const SettingsWriteError&) {
          status = 1;
        }
      }
      ::_exit(status);
    }
  }
  for (const pid_t pid : writers) {
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write was refused";
  }
  SettingsFile ini(Path());
  int lost = 0;
  for (int w = 0; w < 2; ++w) {
    for (int i = 0; i < kWrites; ++i) {
      if (ini.readInteger(QStringLiteral("Tavro"), QStringLiteral("K%1_%2").arg(w).arg(i), -1) != i) ++lost;
    }
  }
  EXPECT_EQ(lost, 0) << "of " << 2 * kWrites << " writes";
}

// Names and values that would break the line structure are refused, not written.
TEST_F(SettingsTest, RefusedWriteOfLineBreakingText) {
  const QByteArray before = "[GUI]\nDark=50\n";
  Put(before);
  SettingsFile ini(Path());
  const std::string message = ("Unable to write to " + Path()).toStdString();
  EXPECT_EQ(Refusal(ini, QStringLiteral("GUI"), QStringLiteral("Piel"), QStringLiteral("a\n[Tavro]\nLoop=1")),
            message);
  EXPECT_EQ(Refusal(ini, QStringLiteral("GUI"), QStringLiteral("Piel"), QStringLiteral("a\rb")), message);
  EXPECT_EQ(Refusal(ini, QStringLiteral("G]UI"), QStringLiteral("Piel"), QStringLiteral("x")), message);
  EXPECT_EQ(Refusal(ini, QStringLiteral("GUI"), QStringLiteral("Pi=el"), QStringLiteral("x")), message);
  EXPECT_EQ(Refusal(ini, QStringLiteral("GUI"), QStringLiteral(" "), QStringLiteral("x")), message);
  EXPECT_EQ(Refusal(ini, QStringLiteral("GUI"), QStringLiteral(";Piel"), QStringLiteral("x")), message);
  EXPECT_EQ(Bytes(), before);
}

// A write never edits the file in place: the new content goes to a new file renamed
// over the old one, so a second link to the old file keeps the old bytes whole.
TEST_F(SettingsTest, WriteReplacesTheFileByRename) {
  const QByteArray before = "[GUI]\nDark=50\n";
  Put(before);
  const QString link = Path(QStringLiteral("old-link"));
  ASSERT_EQ(::link(QFile::encodeName(Path()).constData(), QFile::encodeName(link).constData()), 0);
  const ino_t oldInode = Inode(Path());
  SettingsFile ini(Path());
  ini.writeInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 40);
  EXPECT_EQ(Bytes(), QByteArray("[GUI]\nDark=40\n"));
  EXPECT_NE(Inode(Path()), oldInode);
  EXPECT_EQ(Bytes(link), before);
}

// A disk that fills up in the middle of a write (here a file size limit) leaves the old
// file whole and no temporary file behind.
TEST_F(SettingsTest, InterruptedWriteNeverTruncates) {
  QByteArray before = "[Tavro]\nLoop=1\n[GUI]\nDark=50\n; ";
  before += QByteArray(3000, 'x') + "\n";
  Put(before);
  SettingsFile ini(Path());

  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string message =
      Refusal(ini, QStringLiteral("GUI"), QStringLiteral("Piel"), QString(8000, u'p'));
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(message, ("Unable to write to " + Path()).toStdString());
  EXPECT_EQ(Bytes(), before);
  // The lock file stays; no temporary copy does.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
            (QStringList{QStringLiteral("Tavro.INI"), QStringLiteral("Tavro.INI.lock")}));
  // The next write, with room again, goes through with the other keys intact.
  ini.writeInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 60);
  EXPECT_EQ(ini.readInteger(QStringLiteral("Tavro"), QStringLiteral("Loop"), 0), 1);
  EXPECT_EQ(ini.readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 0), 60);
}

// A folder that takes no new file (an install folder), holding a file the user may
// write: the file is rewritten where it is, every other key kept; a write it has no room
// for is refused with the old bytes whole; a file that does not exist cannot be made.
TEST_F(SettingsTest, WriteInPlaceWhenTheFolderRefusesNewFiles) {
  const QString folder = dir_.filePath(QStringLiteral("install"));
  const QString path = folder + QStringLiteral("/Tavro.INI");
  const QByteArray before = "[Tavro]\nLoop=1\n[GUI]\nDark=50\n";
  ASSERT_TRUE(QDir().mkdir(folder));
  Put(path, before);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
  const ino_t inode = Inode(path);

  enum Outcome { kDone, kWriteRefused, kOverLimitWritten, kNewFileMade };
  const std::optional<int> outcome = AsUnprivilegedUser([&]() -> int {
    SettingsFile ini(path);
    try {
      ini.writeInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 40);
      ini.writeString(QStringLiteral("GUI"), QStringLiteral("Piel"), QStringLiteral("/a b/piel.bmp"));
    } catch (const SettingsWriteError&) {
      return kWriteRefused;
    }
    try {
      WithFileSizeLimit(
          4096, [&] { ini.writeString(QStringLiteral("GUI"), QStringLiteral("Piel"), QString(8000, u'p')); });
      return kOverLimitWritten;
    } catch (const SettingsWriteError&) {
    }
    try {
      SettingsFile(folder + QStringLiteral("/new.ini"))
          .writeInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 1);
      return kNewFileMade;
    } catch (const SettingsWriteError&) {
    }
    return kDone;
  });
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
  if (!outcome) GTEST_SKIP() << "no unprivileged user can reach " << dir_.path().toStdString();

  EXPECT_EQ(*outcome, kDone);
  EXPECT_EQ(Bytes(path), QByteArray("[Tavro]\nLoop=1\n[GUI]\nDark=40\nPiel=/a b/piel.bmp\n"));
  EXPECT_EQ(Inode(path), inode);
  EXPECT_EQ(Mode(path), 0666u);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Tavro.INI")});
}

// A settings file that is a symbolic link is written through to its target; the link
// stays a link.
TEST_F(SettingsTest, WriteFollowsSymbolicLinks) {
  const QString target = Path(QStringLiteral("real.ini"));
  Put(target, "[GUI]\nDark=50\n");
  ASSERT_TRUE(QFile::link(target, Path()));
  SettingsFile ini(Path());
  ini.writeInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 40);
  EXPECT_TRUE(QFileInfo(Path()).isSymLink());
  EXPECT_EQ(Bytes(target), QByteArray("[GUI]\nDark=40\n"));
}

// A write keeps the file's permissions; a new file gets the usual ones (0666 less the
// umask).
TEST_F(SettingsTest, WriteKeepsPermissions) {
  Put("[GUI]\nDark=50\n");
  ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0640), 0);
  SettingsFile ini(Path());
  ini.writeInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 40);
  EXPECT_EQ(Mode(Path()), 0640u);

  const mode_t mask = ::umask(022);
  ::umask(mask);
  SettingsFile fresh(Path(QStringLiteral("new.ini")));
  fresh.writeInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 1);
  EXPECT_EQ(Mode(Path(QStringLiteral("new.ini"))), 0666u & ~mask);
}

// Only a regular file is read: whatever else stands at the path (a link to a device that
// never ends, a pipe with no writer, a folder) reads as defaults at once, says what it is
// through status(), and refuses writes.
TEST_F(SettingsTest, OnlyARegularFileIsRead) {
  struct Case {
    const char* what;
    std::function<bool(const QString&)> make;
  };
  const Case cases[] = {
      {"link to /dev/zero", [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); }},
      {"link to /dev/urandom",
       [](const QString& p) { return QFile::link(QStringLiteral("/dev/urandom"), p); }},
      {"pipe", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0666) == 0; }},
      {"folder", [](const QString& p) { return QDir().mkdir(p); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = Path(QStringLiteral("Tavro%1.INI").arg(++n));
    ASSERT_TRUE(c.make(path));
    SettingsFile ini(path);
    // A reader that waits for the pipe's writer is let go after two seconds by opening
    // the other end, so that the fault fails the test instead of hanging it.
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (!done && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (done || c.what != std::string("pipe")) return;
      const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    });
    const auto start = std::chrono::steady_clock::now();
    const int dark = ini.readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 50);
    const auto took = std::chrono::steady_clock::now() - start;
    done = true;
    watchdog.join();
    EXPECT_EQ(dark, 50);
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(ini.status(), SettingsFile::Status::kNotAFile);
    EXPECT_EQ(Refusal(ini, QStringLiteral("GUI"), QStringLiteral("Dark"), QStringLiteral("40")),
              ("Unable to write to " + path).toStdString());
  }
}

// A file of up to 1 MiB is read; a larger one reads as defaults, says so through
// status(), and is never written (which would cut it), nor is a file let grow past it.
TEST_F(SettingsTest, FilesOverOneMebibyteAreLeftAlone) {
  const QByteArray head = "[GUI]\nDark=70\n; ";
  const auto sized = [&](qint64 size) { return head + QByteArray(size - head.size() - 1, 'x') + "\n"; };

  Put(sized(SettingsFile::kMaxFileSize));
  SettingsFile ini(Path());
  EXPECT_EQ(ini.status(), SettingsFile::Status::kReadable);
  EXPECT_EQ(ini.readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 50), 70);
  EXPECT_EQ(Refusal(ini, QStringLiteral("GUI"), QStringLiteral("Piel"), QStringLiteral("/p.bmp")),
            ("Unable to write to " + Path()).toStdString());
  EXPECT_TRUE(Bytes() == sized(SettingsFile::kMaxFileSize));

  const QByteArray large = sized(SettingsFile::kMaxFileSize + 1);
  Put(large);
  EXPECT_EQ(ini.status(), SettingsFile::Status::kTooLarge);
  EXPECT_EQ(ini.readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 50), 50);
  EXPECT_EQ(Refusal(ini, QStringLiteral("GUI"), QStringLiteral("Dark"), QStringLiteral("40")),
            ("Unable to write to " + Path()).toStdString());
  EXPECT_EQ(QCryptographicHash::hash(Bytes(), QCryptographicHash::Sha1),
            QCryptographicHash::hash(large, QCryptographicHash::Sha1));

  EXPECT_EQ(SettingsFile(Path(QStringLiteral("none.ini"))).status(), SettingsFile::Status::kMissing);
}

// An empty file reads as defaults and takes the first section.
TEST_F(SettingsTest, BadInputEmptyFile) {
  Put("");
  SettingsFile ini(Path());
  EXPECT_EQ(ini.readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 50), 50);
  ini.writeInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 40);
  EXPECT_EQ(Bytes(), QByteArray("[GUI]\nDark=40\n"));
}

// Binary garbage: no crash, defaults, and every garbage byte kept by the next write.
TEST_F(SettingsTest, BadInputBinaryGarbage) {
  std::mt19937 random(12345);
  QByteArray garbage;
  while (garbage.size() < 20000) {
    const char c = static_cast<char>(random() & 0xFF);
    if (c != '[') garbage += c;  // no section headers, so the reads below are defaults
  }
  Put(garbage);
  SettingsFile ini(Path());
  EXPECT_EQ(ini.readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 50), 50);
  EXPECT_EQ(ini.readString(QStringLiteral("GUI"), QStringLiteral("Piel"), QStringLiteral("Sin Piel")),
            QStringLiteral("Sin Piel"));
  ini.writeInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 40);
  const QByteArray after = Bytes();
  EXPECT_TRUE(after.startsWith(garbage));
  EXPECT_EQ(ini.readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 50), 40);
}

// Keys before any section belong to none: they are not read, and stay as they are.
TEST_F(SettingsTest, BadInputNoSections) {
  Put("Dark=5\nnot a key\n");
  SettingsFile ini(Path());
  EXPECT_EQ(ini.readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 50), 50);
  ini.writeInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 40);
  EXPECT_EQ(Bytes(), QByteArray("Dark=5\nnot a key\n[GUI]\nDark=40\n"));
}

// Lines of several kilobytes are read and kept whole.
TEST_F(SettingsTest, BadInputLongLines) {
  const QByteArray longComment = "; " + QByteArray(10000, 'c') + "\n";
  const QByteArray longValue = "Piel=" + QByteArray(12000, 'v') + "\n";
  const QByteArray before = "[GUI]\n" + longComment + longValue + "Dark=50\n";
  Put(before);
  SettingsFile ini(Path());
  EXPECT_EQ(ini.readString(QStringLiteral("GUI"), QStringLiteral("Piel"), QString()), QString(1024, u'v'));
  EXPECT_EQ(ini.readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 0), 50);
  ini.writeInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 40);
  EXPECT_EQ(Bytes(), "[GUI]\n" + longComment + longValue + "Dark=40\n");
}

// Duplicate keys and sections: the first occurrence is read and written.
TEST_F(SettingsTest, BadInputDuplicates) {
  Put("[GUI]\nDark=1\nDark=2\n[Tavro]\nLoop=1\n[gui]\nDark=3\nColor1=7\n");
  SettingsFile ini(Path());
  EXPECT_EQ(ini.readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 50), 1);
  EXPECT_EQ(ini.readInteger(QStringLiteral("GUI"), QStringLiteral("Color1"), 255), 255);
  ini.writeInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 9);
  ini.writeInteger(QStringLiteral("GUI"), QStringLiteral("Color1"), 8);
  EXPECT_EQ(Bytes(),
            QByteArray("[GUI]\nDark=9\nDark=2\nColor1=8\n[Tavro]\nLoop=1\n[gui]\nDark=3\nColor1=7\n"));
}

// The file is UTF-8: values read as such; bytes that are not UTF-8 and a byte order
// mark survive a write untouched.
TEST_F(SettingsTest, BadInputEncoding) {
  const QByteArray before =
      "\xEF\xBB\xBF[GUI]\n; \xFF\xFE raw\nOdd=\xC3\x28\nPiel=/m\xC3\xBAsica/\xC3\xB1.bmp\nDark=50\n";
  Put(before);
  SettingsFile ini(Path());
  EXPECT_EQ(ini.readString(QStringLiteral("GUI"), QStringLiteral("Piel"), QString()),
            QStringLiteral("/música/ñ.bmp"));
  ini.writeInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 40);
  QByteArray expected = before;
  expected.replace("Dark=50", "Dark=40");
  EXPECT_EQ(Bytes(), expected);
}

}  // namespace
}  // namespace tavro::util
