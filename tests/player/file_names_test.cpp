// A file whose name's bytes are no valid UTF-8 (Latin-1) loads and plays.
#include "util/file_names.h"

#include <QFile>

#include "tests/player/playback_fixture.h"

namespace tavro::testing {
namespace {

using Latin1NameTest = PlaybackTest;

// Renames a generated WAV to a name holding a raw Latin-1 byte, starts the window with it and
// checks that it plays under a readable title.
TEST_F(Latin1NameTest, FileWithALatin1NamePlays) {
  const QString written = Wav(QStringLiteral("tono.wav"), 1.0);
  // The byte \xfa is ú in Latin-1 but invalid here as UTF-8; the escape ends at s, which is no hex
  // digit.
  const QByteArray bytes = QFile::encodeName(dir.path()) + "/m\xfasica.wav";
  ASSERT_EQ(::rename(QFile::encodeName(written).constData(), bytes.constData()), 0);
  const QString name = util::fileNameFromBytes(bytes);
  ASSERT_TRUE(util::isExistingFile(name));

  MainWindow& w = Start({name});
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_NE(inside(w).playback().streamHandle(), 0u);
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  EXPECT_EQ(inside(w).playback().trackTitle(), QStringLiteral("música"));
}

}  // namespace
}  // namespace tavro::testing
