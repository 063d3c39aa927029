// File names kept as the bytes they are: every name decodes and encodes back to its own
// bytes; a valid UTF-8 name is plain text; a file with a Latin-1 name loads and plays.
#include "player/file_names.h"

#include <QFile>

#include "tests/player/playback_fixture.h"

namespace tavro::testing {
namespace {

// Checks the round trip between a file's raw bytes and the QString the player holds for it, first
// on the conversion functions alone, then through a real load. The fixture test renames a
// generated WAV to a name that is not valid UTF-8 and starts the window on it.
TEST(FileNames, EveryNameComesBackAsItsBytes) {
  const struct {
    int line;
    QByteArray bytes;
    bool validUtf8;
  } cases[] = {
      {__LINE__, "/music/plain.xm", true},
      {__LINE__, "/m\xc3\xbasica/t\xc3\xadtulo \xc3\xb1.it", true},
      {__LINE__, "/m\xfasica/canci\xf3n.mod", false},  // Latin-1
      {__LINE__, "/mixed \xc3\xba and \xfa.s3m", false},
      {__LINE__, "\xc0\xaf overlong", false},
      {__LINE__, "\xed\xa0\x80 surrogate", false},
      {__LINE__, "cut \xe2\x82", false},
      {__LINE__, "\x80\xff", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const QString name = player::fileNameFromBytes(c.bytes);
    // Comparing bytes catches a lossy decoding: a replacement character in place of fa would
    // encode to other bytes and name another file.
    EXPECT_EQ(player::fileNameBytes(name), c.bytes);
    if (c.validUtf8) {
      EXPECT_EQ(name, QString::fromUtf8(c.bytes));
    }
  }
  EXPECT_EQ(player::readableFileName(player::fileNameFromBytes("m\xfasica")), QStringLiteral("música"));
  const char* argv[] = {"tavro", "/a", "-reverse", "m\xfasica.xm"};
  // The program's own name is dropped, while a word starting with a dash stays in the list like a
  // path.
  EXPECT_EQ(player::commandLineWords(4, argv), (QStringList{QStringLiteral("/a"), QStringLiteral("-reverse"),
                                                            player::fileNameFromBytes("m\xfasica.xm")}));
}

using Latin1NameTest = PlaybackTest;

TEST_F(Latin1NameTest, FileWithALatin1NamePlays) {
  const QString written = Wav(QStringLiteral("tono.wav"), 1.0);
  // The name is appended as raw bytes, so that fa reaches the disk as a single byte.
  const QByteArray bytes = QFile::encodeName(dir.path()) + "/m\xfasica.wav";
  ASSERT_EQ(::rename(QFile::encodeName(written).constData(), bytes.constData()), 0);
  const QString name = player::fileNameFromBytes(bytes);
  ASSERT_TRUE(player::isExistingFile(name));

  MainWindow& w = Start({name});
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_NE(inside(w).state().streamHandle, 0u);
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  EXPECT_EQ(inside(w).state().trackTitle, QStringLiteral("música"));
}

}  // namespace
}  // namespace tavro::testing
