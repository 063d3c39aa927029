// Reading m3u, m3u8 and pls playlists: which entries name local files, in which order,
// with every byte of their names kept.
#include "util/playlist_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <fstream>

namespace tavro::util {
namespace {

// Checks a playlist reader against real files in a temporary folder, which each test gets anew and
// which is deleted with the fixture. Tests first write the target files, then a playlist naming
// them, and compare the returned absolute paths as bytes. The targets must exist, because entries
// that name no regular file are expected to drop out. Their content is a mere "x", so no entry is
// judged by what its file holds.
class PlaylistFileTest : public ::testing::Test {
 protected:
  // A file of `bytes` at `name` (bytes, relative to the folder); its absolute path.
  QByteArray Write(const QByteArray& name, const QByteArray& bytes = "x") {
    const QByteArray path = Folder() + '/' + name;
    std::ofstream file(path.constData(), std::ios::binary);  // by the name's bytes
    file.write(bytes.constData(), bytes.size());
    EXPECT_TRUE(file.good()) << path.constData();
    return path;
  }
  QByteArray Folder() const { return QFile::encodeName(dir.path()); }
  QTemporaryDir dir;
};

TEST_F(PlaylistFileTest, AnM3uNamesItsLocalFilesInOrder) {
  // Makes "sub" as well, which Write needs because it creates no folders; "folder.xm" is a
  // directory with a music ending, so an ending alone must not admit an entry.
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub/folder.xm")));
  const QByteArray a = Write("a.xm"), b = Write("sub/b c.mod"), c = Write("c.wav");
  // The entry ending in "c.wav%00.mp3" decodes to a name with a NUL inside. Passed on as a C
  // string it would stop at "c.wav", which exists, and a third c would appear in the result.
  const QByteArray list =
      Write("list.m3u",
            "\xEF\xBB\xBF#EXTM3U\r\n"
            "#EXTINF:12,A song\r\n"
            "a.xm\r\n"
            "\r\n"
            "sub/./../sub/b c.mod\n" +
                ("file://" + QUrl::toPercentEncoding(QString::fromUtf8(Folder()), "/") + "/c.wav\n") +
                "file://localhost" + c +
                "\n"
                "file://otherhost" +
                c +
                "\n"
                "http://example.com/stream.mp3\n"
                "missing.xm\n"
                "sub/folder.xm\n"
                "file://" +
                Folder() + "/c.wav%00.mp3\n" + a + "\n");
  // Repeats stay: c comes from the plain file URL and from the localhost one, a from its relative
  // and its absolute entry.
  EXPECT_EQ(readPlaylistFile(list), (QList<QByteArray>{a, b, c, c, a}));
}

TEST_F(PlaylistFileTest, APlsGoesByItsNumbers) {
  const QByteArray a = Write("a.xm"), b = Write("b.it");
  const QByteArray list = Write("list.PLS",
                                "[playlist]\n"
                                "File2=b.it\n"
                                "Title2=Second\n"
                                "File1=" +
                                    a +
                                    "\n"
                                    "File3=gone.xm\n"
                                    "NumberOfEntries=3\n"
                                    "Version=2\n");
  // File2 stands before File1 in the text, yet a comes first; File3 is missing on disk and leaves
  // no gap.
  EXPECT_EQ(readPlaylistFile(list), (QList<QByteArray>{a, b}));
}

// A Latin-1 name in an m3u and a UTF-8 one in an m3u8: both byte for byte.
TEST_F(PlaylistFileTest, NamesKeepTheirBytes) {
  // E7 followed by "i" is not valid UTF-8, so a round trip through decoded text could lose the
  // byte and miss the file.
  const QByteArray latin = Write("can\xE7i\xF3n.xm"), utf8 = Write("canci\xC3\xB3n.mod");
  EXPECT_EQ(readPlaylistFile(Write("old.m3u", "can\xE7i\xF3n.xm\n")), QList<QByteArray>{latin});
  EXPECT_EQ(readPlaylistFile(Write("new.m3u8", "canci\xC3\xB3n.mod\n")), QList<QByteArray>{utf8});
}

TEST_F(PlaylistFileTest, WhatNamesNothingGivesNothing) {
  EXPECT_TRUE(readPlaylistFile(Write("empty.m3u", "#EXTM3U\n# nothing\n")).isEmpty());
  EXPECT_TRUE(readPlaylistFile(Folder() + "/none.m3u").isEmpty());
  // A folder given as the playlist yields an empty list, just as a missing file does.
  EXPECT_TRUE(readPlaylistFile(Folder()).isEmpty());
}

TEST(IsPlaylistFile, ByItsEnding) {
  // Case is ignored and only the last ending counts, dot included: "m3u" alone and "a.m3u.xm" are
  // refused.
  for (const char* yes : {"a.m3u", "/x/A.M3U8", "b.pls", "c.Pls"}) EXPECT_TRUE(isPlaylistFile(yes)) << yes;
  for (const char* no : {"a.plx", "m3u", "a.m3u.xm", "a.pl", ""}) EXPECT_FALSE(isPlaylistFile(no)) << no;
}

}  // namespace
}  // namespace tavro::util
