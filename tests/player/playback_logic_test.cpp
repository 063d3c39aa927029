// The arithmetic of loading, seeking, the volume slot and the height toggle.
#include "player/logic/playback_logic.h"

#include <gtest/gtest.h>

#include "tests/util/qt_print.h"
#include "util/paths.h"

namespace tavro::player {
namespace {

constexpr QChar kWin = u'\\';
constexpr QChar kLinux = u'/';

struct PathCase {
  int line;
  const char* path;
  QChar sep;
  const char* dir;
  const char* title;
  bool playlist;
};

TEST(PlaybackLogicTest, PathParts) {
  const PathCase cases[] = {
      {__LINE__, "C:\\Music\\Intro.XM", kWin, "C:\\Music\\", "Intro", false},
      {__LINE__, "D:\\a.b.mp3", kWin, "D:\\", "a.b", false},
      {__LINE__, "D:\\noext", kWin, "D:\\", "noext", false},
      {__LINE__, "D:\\Lists\\Party.Plx", kWin, "D:\\Lists\\", "Party", true},
      {__LINE__, "C:song.mod", kWin, "C:", "song", false},  // the drive's colon ends it
      {__LINE__, "Intro.xm", kWin, "", "Intro", false},
      {__LINE__, "/music/My Song.xm", kLinux, "/music/", "My Song", false},
      {__LINE__, "/music/a:b.xm", kLinux, "/music/", "a:b", false},  // no drive letters here
      {__LINE__, "a:b.xm", kLinux, "", "a:b", false},
      {__LINE__, "/dir.d/file", kLinux, "/dir.d/", "file", false},  // a dot in the folder
      {__LINE__, "/lists.plx/file", kLinux, "/lists.plx/", "file", false},
      {__LINE__, "/music/", kLinux, "/music/", "", false},  // trailing separator
      {__LINE__, "/music/.xm", kLinux, "/music/", "", false},
      {__LINE__, "/m/x.plx.mp3", kLinux, "/m/", "x.plx", false},
      {__LINE__, "/m/LIST.pLx", kLinux, "/m/", "LIST", true},
      {__LINE__, "/", kLinux, "/", "", false},
      {__LINE__, "", kLinux, "", "", false},
      {__LINE__, "/música/-canción ñ.it", kLinux, "/música/", "-canción ñ", false},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.line);
    const QString path = QString::fromUtf8(c.path);
    EXPECT_EQ(util::directoryOf(path, c.sep), QString::fromUtf8(c.dir));
    EXPECT_EQ(titleFromFileName(path, c.sep), QString::fromUtf8(c.title));
    EXPECT_EQ(isPlaylistPath(path, c.sep), c.playlist);
  }
}

TEST(PlaybackLogicTest, ExtensionKeepsItsDotAndUpperCasesOnlyAsciiLetters) {
  EXPECT_EQ(extensionOf(QStringLiteral("/m/a.b.Mp3"), kLinux), QStringLiteral(".Mp3"));
  EXPECT_EQ(extensionOf(QStringLiteral("/m.d/a"), kLinux), QString());
  EXPECT_EQ(upperAscii(QStringLiteral("a.plx")), QStringLiteral("A.PLX"));
  EXPECT_EQ(upperAscii(QStringLiteral("ñé.xm1")), QStringLiteral("ñé.XM1"));
}

TEST(PlaybackLogicTest, VolumeFromRow) {
  const struct {
    int line;
    int y;
    std::uint16_t volume;
  } cases[] = {
      {__LINE__, 4, 98},                          // top of the slot
      {__LINE__, 28, 50}, {__LINE__, 53, 0},      // bottom of the slot
      {__LINE__, 3, 100}, {__LINE__, 54, 65534},  // unsigned 16-bit: below the slot wraps
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(volumeFromRow(c.y), c.volume);
  }
}

TEST(PlaybackLogicTest, SeekArithmetic) {
  const struct {
    int line;
    int x;
    std::int32_t length;
    std::int32_t position;
  } cases[] = {
      {__LINE__, 84, 5000, 2525},        {__LINE__, 133, 40, 40},  // one past the module's last order
      {__LINE__, 34, 5000, 0},           {__LINE__, 35, 98, 0},    // quotient dropped
      {__LINE__, 33, 200, -2},                                     // toward zero, not down
      {__LINE__, 133, 4294967, 4294967},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(seekPositionFromColumn(c.x, c.length), c.position);
  }
  EXPECT_EQ(seekTarget(false, 2525), 2525000u);
  EXPECT_EQ(seekTarget(true, 40), MAKELONG(40, 0));
  EXPECT_EQ(seekTarget(true, 0x10005), MAKELONG(5, 0));  // the order is the low word only
}

TEST(PlaybackLogicTest, ToggleHeight) {
  const struct {
    int line;
    int height, top, screen;
    int newHeight, newTop;
  } cases[] = {
      {__LINE__, 58, 682, 768, 115, 653},  // grows up from the bottom edge
      {__LINE__, 115, 653, 768, 58, 653},  // collapsing keeps the top
      {__LINE__, 58, 653, 768, 115, 653},  // ends exactly at the edge: stays
      {__LINE__, 58, 100, 768, 115, 100},
      {__LINE__, 59, 700, 768, 58, 700},  // anything taller than 58 collapses
      {__LINE__, 40, 700, 768, 115, 653},
      {__LINE__, 58, 682, 600, 115, 485},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ToggledGeometry g = toggledHeight(c.height, c.top, c.screen);
    EXPECT_EQ(g.height, c.newHeight);
    EXPECT_EQ(g.top, c.newTop);
  }
}

}  // namespace
}  // namespace tavro::player
