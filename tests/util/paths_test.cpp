// Tests of the path routines, in the Windows form (backslash, drive letters) and in the
// native form the program uses for the paths it builds on Linux.
#include "util/paths.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "tests/util/qt_print.h"

namespace tavro::util {
namespace {

struct PathCase {
  const char* input;
  const char* expected;
};

TEST(WithTrailingSeparator, AddsExactlyOneWhenMissing) {
  const PathCase cases[] = {
      {"", "\\"}, {"C:\\a", "C:\\a\\"}, {"C:\\a\\", "C:\\a\\"}, {"C:\\a\\\\", "C:\\a\\\\"}, {"a/", "a/\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(withTrailingSeparator(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
  }
  EXPECT_EQ(withTrailingSeparator(QStringLiteral("/opt/tavro"), kNativeSep), QStringLiteral("/opt/tavro/"));
  EXPECT_EQ(withTrailingSeparator(QStringLiteral("/"), kNativeSep), QStringLiteral("/"));
}

TEST(WithoutTrailingSeparators, RemovesEveryTrailingSeparator) {
  const PathCase cases[] = {
      {"", ""}, {"\\\\\\", ""}, {"C:\\a\\\\", "C:\\a"}, {"C:\\a", "C:\\a"}, {"\\a", "\\a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(withoutTrailingSeparators(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
  }
  EXPECT_EQ(withoutTrailingSeparators(QStringLiteral("/usr/lib//"), kNativeSep), QStringLiteral("/usr/lib"));
}

TEST(ReplaceAll, ScansOnceFromLeftToRight) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* replacement;
    const char* expected;
  };
  const Case cases[] = {
      {"a/b//c", "/", "\\", "a\\b\\\\c"},
      // One pass over a run of four backslashes leaves two: the scan goes on after
      // the inserted text.
      {"a\\\\\\\\b", "\\\\", "\\", "a\\\\b"},
      // Text moved past the original length is not examined: the last "a" stays.
      {"aaa", "a", "bb", "bbbba"},
      // What a deletion pulls onto the current position is not looked at again.
      {"abab", "ab", "", "ab"},
      {"abc", "x", "y", "abc"},
      {"", "a", "b", ""},
      {"abc", "abcd", "x", "abc"},
      // An empty pattern matches nowhere.
      {"abc", "", "x", "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(
        replaceAll(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern), QString::fromUtf8(c.replacement)),
        QString::fromUtf8(c.expected));
  }
}

TEST(SlashesToBackslashes, TurnsEverySlash) {
  EXPECT_EQ(slashesToBackslashes(QStringLiteral("C:/a//b/")), QStringLiteral("C:\\a\\\\b\\"));
}

TEST(NormalizedPath, WindowsForm) {
  const PathCase cases[] = {
      {"C:\\Program Files\\Tavro\\", "C:\\Program Files\\Tavro"},
      {"C:\\", "C:\\"},
      {"C:", "C:\\"},
      {"C:\\..\\", "C:\\"},
      {"C:/a//b/", "C:\\a\\b"},
      {"C:\\a\\b\\..\\..\\c\\", "C:\\c"},
      {"\\\\server\\share\\dir", "server\\share\\dir"},
      {"C:\\a\\\\\\\\\\b", "C:\\a\\b"},
      {"C:\\a\\b\\..", "C:\\a"},
      {"C:\\a\\..\\b\\..\\c", "C:\\c"},
      {"..\\a", "a"},
      {"", ""},
      // Names that merely begin with two dots are no parent references.
      {"C:\\a\\..b\\", "C:\\a\\..b"},
      {"C:\\a\\...\\", "C:\\a\\..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(normalizedPath(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
  }
}

TEST(NormalizedPath, NativeForm) {
  const PathCase cases[] = {
      {"/", "/"},
      {"//", "/"},
      {"/usr//lib/../bin/", "/usr/bin"},
      {"/opt/Tavro/", "/opt/Tavro"},
      {"/a/b/../../c/", "/c"},
      {"/..", "/"},
      {"/a/../../b", "/b"},
      {"rel/dir/", "rel/dir"},
      {"", ""},
      // No drive logic and no backslash separator in the native form.
      {"C:", "C:"},
      {"C:/x/", "C:/x"},
      {"a\\b/", "a\\b"},
      {"/home/u/..cache/", "/home/u/..cache"},
      {"/home/Año nuevo/música/", "/home/Año nuevo/música"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(normalizedPath(QString::fromUtf8(c.input), kNativeSep), QString::fromUtf8(c.expected));
  }
}

TEST(DirectoryOf, KeepsEverythingUpToTheLastSeparator) {
  const PathCase windows[] = {
      {"C:\\Program Files\\Tavro\\Tavro.exe", "C:\\Program Files\\Tavro\\"},
      {"C:Tavro.exe", "C:"},
      {"C:\\a:b", "C:\\a:"},
      {"Tavro.exe", ""},
      {"", ""},
  };
  for (const auto& c : windows) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(directoryOf(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
  }
  const PathCase native[] = {
      {"/usr/bin/tavro", "/usr/bin/"},
      {"/tavro", "/"},
      {"a:b", ""},
      {"dir\\file", ""},
  };
  for (const auto& c : native) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(directoryOf(QString::fromUtf8(c.input), kNativeSep), QString::fromUtf8(c.expected));
  }
}

TEST(ExecutableDirectory, IsTheNormalisedFolderOfTheRunningExecutable) {
  const QString dir = executableDirectory();
  EXPECT_EQ(dir, QDir::cleanPath(QCoreApplication::applicationDirPath()));
  EXPECT_TRUE(QDir(dir).exists(QStringLiteral("util_tests")));
  EXPECT_FALSE(dir.endsWith(u'/'));
}

}  // namespace
}  // namespace tavro::util
