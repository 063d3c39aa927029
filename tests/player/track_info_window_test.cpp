// The "Información" window: what it shows of a module, of a stream and of nothing loaded.
#include "player/track_info_window.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <QTemporaryDir>
#include <vector>

#include "audio/extensions.h"
#include "audio/layer.h"
#include "tests/common/fixtures.h"

namespace tavro::player {
namespace {

// Each test writes a small file into a temporary directory, opens it through the audio layer and
// hands the handle and path to showTrack. It then reads the window back as caption and value pairs
// plus a block of text. The same window is shown a second time in both tests, so replacing earlier
// contents is covered too.
class TrackInfoWindowTest : public ::testing::Test {
 protected:
  // A failed assertion here skips the test body, though TearDown still runs.
  void SetUp() override { ASSERT_TRUE(BASS_Init(AUDIO_DEVICE_NONE, 48000, 0, nullptr)); }
  void TearDown() override { BASS_Free(); }

  // Returns the first match; a missing caption and an empty value both come back as an empty
  // string, so isEmpty() checks accept either.
  static QString Field(const TrackInfoWindow& w, const QString& caption) {
    for (const auto& [c, value] : w.fields())
      if (c == caption) return value;
    return {};
  }
  // Destroyed with the fixture, after TearDown, so the files outlast BASS_Free.
  QTemporaryDir dir;
};

TEST_F(TrackInfoWindowTest, AModuleShowsItsWordsAndItsMessageMonospaced) {
  fixtures::ModuleOptions options;
  options.message = "Saludos\rdesde 1995";
  // Splits the five orders into two subsongs; the first plays 2 orders of 8 rows, the 16 rows
  // timed below.
  options.songEndAt = 2;
  const std::string path =
      fixtures::WriteModule(dir.path().toStdString(), fixtures::Format::It, "Mi modulo", 5, 8, options);
  const HMUSIC h = BASS_MusicLoad(AUDIO_FALSE, path.c_str(), 0, 0, 0);
  ASSERT_NE(h, 0u);
  TrackInfoWindow w;
  w.showTrack(h, QString::fromStdString(path));
  EXPECT_EQ(Field(w, QStringLiteral("Título")), QStringLiteral("Mi modulo"));
  EXPECT_TRUE(Field(w, QStringLiteral("Formato")).startsWith(QStringLiteral("Impulse Tracker")));
  EXPECT_EQ(Field(w, QStringLiteral("Órdenes")), QStringLiteral("5"));
  EXPECT_EQ(Field(w, QStringLiteral("Subcanciones")), QStringLiteral("1 de 2"));
  // That makes 1.92 s, so the expected 0:02 is not truncated to whole seconds.
  EXPECT_EQ(Field(w, QStringLiteral("Duración")), QStringLiteral("0:02"));  // 16 rows of 0.12 s
  // The message's carriage return must come out as a newline.
  EXPECT_EQ(w.text(), QStringLiteral("Mensaje:\nSaludos\ndesde 1995\n\nMuestras:\nsquare\n"));
  EXPECT_TRUE(Field(w, QStringLiteral("Frecuencia")).isEmpty());
  // Subsongs count from 0 here but from 1 in the window, so index 1 reads "2 de 2".
  ASSERT_TRUE(AudioMusicSelectSubsong(h, 1));
  w.showTrack(h, QString::fromStdString(path));
  EXPECT_EQ(Field(w, QStringLiteral("Subcanciones")), QStringLiteral("2 de 2"));
}

TEST_F(TrackInfoWindowTest, AStreamShowsItsFormatAndTags) {
  const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("tags.wav")));
  SF_INFO info{};
  info.samplerate = 22050;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.constData(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  sf_set_string(f, SF_STR_ARTIST, "Grupo");
  // One channel, so samples equal frames: 75 s, shown as 1:15.
  std::vector<short> silence(22050 * 75);
  sf_writef_short(f, silence.data(), sf_count_t(silence.size()));
  // Closing completes the file before it is opened for playback.
  sf_close(f);
  const HSTREAM h = BASS_StreamCreateFile(AUDIO_FALSE, path.constData(), 0, 0, 0);
  ASSERT_NE(h, 0u);
  TrackInfoWindow w;
  w.showTrack(h, QString::fromUtf8(path));
  EXPECT_EQ(Field(w, QStringLiteral("Archivo")), QStringLiteral("tags.wav"));
  EXPECT_EQ(Field(w, QStringLiteral("Frecuencia")), QStringLiteral("22050 Hz"));
  EXPECT_EQ(Field(w, QStringLiteral("Canales")), QStringLiteral("1"));
  EXPECT_EQ(Field(w, QStringLiteral("Bits")), QStringLiteral("16"));
  EXPECT_EQ(Field(w, QStringLiteral("Duración")), QStringLiteral("1:15"));
  EXPECT_EQ(Field(w, QStringLiteral("Artista")), QStringLiteral("Grupo"));
  EXPECT_TRUE(Field(w, QStringLiteral("Álbum")).isEmpty()) << "a tag the file has not is not shown";
  EXPECT_TRUE(w.text().isEmpty());

  w.showTrack(0, {});
  // Comparing the whole list also catches rows left over from the stream.
  EXPECT_EQ(w.fields(),
            (QList<QPair<QString, QString>>{{QStringLiteral("Archivo"), QStringLiteral("Nada cargado")}}));
}

}  // namespace
}  // namespace tavro::player
