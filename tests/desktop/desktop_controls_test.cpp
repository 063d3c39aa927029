// The main window's controls for the desktop, on the real window offscreen: what they
// read back from the face and the layer, and that their commands are the window's.
#include "player/desktop_controls.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <QDBusConnection>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <vector>

#include "desktop/media_player_service.h"
#include "tests/player/playback_fixture.h"

namespace tavro::testing {
namespace {

using desktop::PlaybackStatus;
using player::DesktopControls;

constexpr int kWav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

class DesktopControlsTest : public PlaybackTest {
 protected:
  DesktopControls& Controls() {
    if (!controls_) controls_ = std::make_unique<DesktopControls>(*d);
    return *controls_;
  }
  void TearDown() override {
    controls_.reset();
    PlaybackTest::TearDown();
  }
  std::unique_ptr<DesktopControls> controls_;

  // What the media-player service would tell the bus of the track now.
  QVariantMap Metadata() {
    const QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"), QStringLiteral("no bus"));
    return desktop::MediaPlayerService(Controls(), none).metadata();
  }
  // A short stream of silence saved as `name` through libsndfile in `format`, naming
  // `artist` unless it is empty.
  QString Tagged(const QString& name, int format, const char* artist, double seconds = 0.3) {
    const QString path = Path(name);
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (file == nullptr) return path;
    if (*artist != '\0') {
      EXPECT_EQ(sf_set_string(file, SF_STR_ARTIST, artist), 0) << sf_strerror(file);
    }
    const std::vector<short> silence(std::size_t(seconds * info.samplerate));
    sf_writef_short(file, silence.data(), sf_count_t(silence.size()));
    sf_close(file);
    return path;
  }
  // Names `artist` in a module the fixtures wrote (XM or IT) as trackers of the OpenMPT
  // family keep it: a block of song extensions after the module's last data, "STPM"
  // and then the field "AUTH", its length in 16 bits and the UTF-8 text.
  static void NameArtist(const QString& module, const QByteArray& artist) {
    QFile file(module);
    ASSERT_TRUE(file.open(QIODevice::Append));
    QByteArray block("STPMAUTH");
    block.append(char(artist.size() & 0xFF)).append(char(artist.size() >> 8)).append(artist);
    ASSERT_EQ(file.write(block), block.size());
  }
};

TEST_F(DesktopControlsTest, NothingLoaded) {
  Start();
  EXPECT_EQ(Controls().status(), PlaybackStatus::Stopped);
  EXPECT_FALSE(Controls().lengthMicroseconds().has_value());
  EXPECT_EQ(Controls().positionMicroseconds(), 0);
  EXPECT_TRUE(Controls().filePath().isEmpty());
  EXPECT_FALSE(Controls().seekTo(0));
  EXPECT_FALSE(Controls().canPlay());
  EXPECT_FALSE(Controls().canGoNext());
  EXPECT_FALSE(Controls().canGoPrevious());
  const std::uint16_t volume = inside(*d).playback().volume();
  Controls().setVolume(40);  // as the slot: no channel, nothing to set
  EXPECT_EQ(inside(*d).playback().volume(), volume);
}

TEST_F(DesktopControlsTest, StreamTimeByItsRateAndChannels) {
  struct Case {
    int rate;
    int channels;
  } cases[] = {{22050, 2}, {48000, 1}, {44100, 2}};
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz x" << c.channels);
    const QString wav = Wav(QStringLiteral("tone %1.wav").arg(c.rate), 2.0, c.rate, c.channels);
    Controls().openFile(wav);
    EXPECT_EQ(Controls().filePath(), QFileInfo(wav).absoluteFilePath());
    EXPECT_EQ(Controls().title(), QStringLiteral("tone %1").arg(c.rate));
    ASSERT_TRUE(Controls().lengthMicroseconds().has_value());
    EXPECT_NEAR(double(*Controls().lengthMicroseconds()), 2e6, 100);
    EXPECT_TRUE(Eventually([&] { return Controls().status() == PlaybackStatus::Playing; }));
    ASSERT_TRUE(Controls().seekTo(1'500'000));
    EXPECT_EQ(Position(), DWORD(c.rate * 3 / 2 * c.channels * 2));
    EXPECT_EQ(inside(*d).playback().position(), std::int32_t(Position() / 1000));  // the bar shows it
    EXPECT_NEAR(double(Controls().positionMicroseconds()), 1.5e6, 50'000);
    EXPECT_FALSE(Controls().seekTo(2'100'000));
    EXPECT_FALSE(Controls().seekTo(-1));
  }
}

// A stream's bytes are counted by the rate and channels the layer says it has; a module
// or no channel has no stream format.
TEST_F(DesktopControlsTest, StreamFormatIsTheLayers) {
  Start();
  const QByteArray wav = QFile::encodeName(Wav(QStringLiteral("tone.wav"), 0.2, 22050, 2));
  const HSTREAM stream = BASS_StreamCreateFile(AUDIO_FALSE, wav.constData(), 0, 0, 0);
  ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
  const auto format = player::streamFormatOf(stream);
  BASS_StreamFree(stream);
  ASSERT_TRUE(format.has_value());
  EXPECT_EQ(format->rate, 22050);
  EXPECT_EQ(format->channels, 2);
  const QByteArray module = QFile::encodeName(Module(QStringLiteral("tune.xm"), "tune", 2, 4));
  const HMUSIC music = BASS_MusicLoad(AUDIO_FALSE, module.constData(), 0, 0, 0);
  ASSERT_NE(music, 0u) << BASS_ErrorGetCode();
  EXPECT_FALSE(player::streamFormatOf(music).has_value());
  BASS_MusicFree(music);
  EXPECT_FALSE(player::streamFormatOf(0).has_value());
}

TEST_F(DesktopControlsTest, ModuleTimeIsTheSongsTime) {
  Start();
  const QString module = Module(QStringLiteral("song.xm"), "Eight orders", 8, 16);
  Controls().openFile(module);
  EXPECT_EQ(Controls().title(), QStringLiteral("Eight orders"));
  const auto length = Controls().lengthMicroseconds();
  ASSERT_TRUE(length.has_value());
  // 8 orders of 16 rows of the fixture's row time.
  const double row = fixtures::RowSeconds() * 1e6;
  EXPECT_NEAR(double(*length), 8 * 16 * row, 50'000);
  // Moved to a time, the module stands at the row there and tells that time, not the
  // start of its order; the bar shows the order.
  const std::int64_t target = *length * 5 / 8 + std::int64_t(row * 7.2);
  ASSERT_TRUE(Controls().seekTo(target));
  EXPECT_EQ(LOWORD(Position()), 5);
  EXPECT_GE(HIWORD(Position()), 7);
  EXPECT_EQ(inside(*d).playback().position(), 5);
  EXPECT_NEAR(double(Controls().positionMicroseconds()), double(target), row + 50'000);
  EXPECT_FALSE(Controls().seekTo(*length + 1));

  // A second subsong's time counts from its own start, and a move stays inside it.
  fixtures::ModuleOptions twoSongs{3, 125, 64};
  twoSongs.songEndAt = 2;
  Controls().openFile(Module(QStringLiteral("two.it"), "Dos", 5, 8, fixtures::Format::It, twoSongs));
  Controls().next();
  ASSERT_EQ(Controls().subsong(), 1);
  ASSERT_GE(LOWORD(Position()), 3);
  const auto second = Controls().lengthMicroseconds();
  ASSERT_TRUE(second.has_value());
  EXPECT_LT(Controls().positionMicroseconds(), *second / 4);
  ASSERT_TRUE(Controls().seekTo(*second * 3 / 4));
  EXPECT_EQ(LOWORD(Position()), 4) << "the second song's last order";
  EXPECT_NEAR(double(Controls().positionMicroseconds()), double(*second * 3 / 4), 100'000);
}

// The track's artist, as the module or the stream's tags name it, is on the bus as a
// list of one name; a track that names none has no artist there.
TEST_F(DesktopControlsTest, TheArtistIsTheTracksOwn) {
  Start();
  const QString artistKey = QStringLiteral("xesam:artist");
  EXPECT_FALSE(Metadata().contains(artistKey)) << "nothing loaded";
  const QString taggedXm = Module(QStringLiteral("tagged.xm"), "Tagged", 2);
  NameArtist(taggedXm, "Álvaro Núñez");
  const QString taggedIt = Module(QStringLiteral("tagged.it"), "Tagged", 2, 4, fixtures::Format::It);
  NameArtist(taggedIt, "Someone");
  const struct {
    QString file;
    const char* artist;  // empty: none
  } cases[] = {
      {taggedXm, "Álvaro Núñez"},
      {taggedIt, "Someone"},
      {Module(QStringLiteral("plain.xm"), "Plain", 2), ""},
      {Tagged(QStringLiteral("tagged.wav"), kWav, "Canción"), "Canción"},
      {Tagged(QStringLiteral("tagged.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "Flac"), "Flac"},
      {Tagged(QStringLiteral("tagged.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Vorbis"), "Vorbis"},
      {Tagged(QStringLiteral("plain.wav"), kWav, ""), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    Controls().openFile(c.file);
    ASSERT_EQ(Controls().filePath(), QFileInfo(c.file).absoluteFilePath());
    const QString artist = QString::fromUtf8(c.artist);
    EXPECT_EQ(Controls().artist(), artist);
    const QVariantMap metadata = Metadata();
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:url")).toString(),
              QString::fromUtf8(QUrl::fromLocalFile(Controls().filePath()).toEncoded()));
    if (artist.isEmpty()) {
      EXPECT_FALSE(metadata.contains(artistKey));
    } else {
      EXPECT_EQ(metadata.value(artistKey).toStringList(), QStringList{artist});
    }
  }
  Controls().openFile(Bytes(QStringLiteral("noise.xm"), fixtures::RandomBytes(64, 7)));  // fails to load
  EXPECT_TRUE(Controls().artist().isEmpty());
}

// Files chosen together play on from one to the next without a gap: each that takes
// over names its own artist, or none.
TEST_F(DesktopControlsTest, TheArtistFollowsTheListAcrossTheSeam) {
  Start();
  const QString first = Tagged(QStringLiteral("1.wav"), kWav, "Uno");
  const QString second = Tagged(QStringLiteral("2.wav"), kWav, "Dos");
  const QString third = Tagged(QStringLiteral("3.wav"), kWav, "");
  Controls().openFiles({first, second, third});
  EXPECT_EQ(Controls().artist(), QStringLiteral("Uno"));
  ASSERT_TRUE(Eventually([&] { return Controls().filePath() == QFileInfo(second).absoluteFilePath(); }));
  EXPECT_EQ(Metadata().value(QStringLiteral("xesam:artist")).toStringList(),
            QStringList{QStringLiteral("Dos")});
  ASSERT_TRUE(Eventually([&] { return Controls().filePath() == QFileInfo(third).absoluteFilePath(); }));
  EXPECT_FALSE(Metadata().contains(QStringLiteral("xesam:artist")));
}

TEST_F(DesktopControlsTest, TransportIsTheWindowsOwn) {
  Start();
  Controls().openFile(Wav(QStringLiteral("tone.wav"), 3.0));
  EXPECT_TRUE(Eventually([&] { return Controls().status() == PlaybackStatus::Playing; }));
  Controls().pause();
  EXPECT_EQ(Controls().status(), PlaybackStatus::Paused);
  Controls().play();
  EXPECT_EQ(Controls().status(), PlaybackStatus::Playing);
  Controls().stop();
  EXPECT_EQ(Controls().status(), PlaybackStatus::Stopped);
  EXPECT_TRUE(inside(*d).playback().stopped());
  Controls().next();
  Controls().previous();
  EXPECT_EQ(Controls().status(), PlaybackStatus::Stopped);

  // Loop as the menu's command: saved, and the track plays again.
  Controls().setLoop(true);
  EXPECT_TRUE(inside(*d).loopAction()->isChecked());
  EXPECT_TRUE(ReadIni().contains("Loop=1"));
  EXPECT_EQ(Controls().status(), PlaybackStatus::Playing);
  Controls().setLoop(true);
  EXPECT_TRUE(Controls().loop());
  Controls().setLoop(false);
  EXPECT_TRUE(ReadIni().contains("Loop=0"));

  Controls().setVolume(40);
  EXPECT_EQ(Controls().volume(), 40);
  EXPECT_EQ(ChannelVolume(), 40u);
}

TEST_F(DesktopControlsTest, AFailedLoadLeavesNoFile) {
  Start();
  Controls().openFile(Wav(QStringLiteral("tone.wav"), 1.0));
  Controls().openFile(Bytes(QStringLiteral("noise.xm"), fixtures::RandomBytes(64, 7)));
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_TRUE(Controls().filePath().isEmpty());
  EXPECT_EQ(Controls().title(), QStringLiteral("Mini Tavro"));
  EXPECT_EQ(Controls().status(), PlaybackStatus::Stopped);
}

// Another start hands its file over while a file is loading (the load lets events run):
// the file asked for last plays.
TEST_F(DesktopControlsTest, AFileAskedForDuringALoadPlaysAfterIt) {
  Start();
  const QString first = Wav(QStringLiteral("first.wav"), 1.0);
  const QString second = Wav(QStringLiteral("second.wav"), 1.0);
  QTimer::singleShot(0, d.get(), [&] { Controls().openFile(second); });
  Controls().openFile(first);
  EXPECT_EQ(Controls().filePath(), QFileInfo(second).absoluteFilePath());
  EXPECT_EQ(Controls().title(), QStringLiteral("second"));
  EXPECT_TRUE(Eventually([&] { return Controls().status() == PlaybackStatus::Playing; }));
}

// Files handed over together are the list, as on a first start's command line: the first
// plays, Next goes to the one given after it though the folder lists it before; a file
// opened alone afterwards ends the list.
TEST_F(DesktopControlsTest, SeveralFilesAreTheList) {
  Start();
  const QString a = Wav(QStringLiteral("a.wav"), 1.0);
  const QString b = Wav(QStringLiteral("b.wav"), 1.0);
  const QString c = Wav(QStringLiteral("c.wav"), 1.0);
  Controls().openFiles({c, a});
  EXPECT_EQ(Controls().filePath(), QFileInfo(c).absoluteFilePath());
  EXPECT_TRUE(Controls().canPlay());
  EXPECT_TRUE(Controls().canGoNext());
  EXPECT_FALSE(Controls().canGoPrevious()) << "the list's first file";
  EXPECT_TRUE(Eventually([&] { return Controls().status() == PlaybackStatus::Playing; }));
  Controls().next();
  EXPECT_EQ(Controls().filePath(), QFileInfo(a).absoluteFilePath());
  EXPECT_FALSE(Controls().canGoNext()) << "the list's last file";
  EXPECT_TRUE(Controls().canGoPrevious());
  Controls().next();  // the list's end
  EXPECT_EQ(Controls().filePath(), QFileInfo(a).absoluteFilePath());
  Controls().openFile(c);
  EXPECT_FALSE(Controls().canGoNext()) << "the folder's last file";
  EXPECT_TRUE(Controls().canGoPrevious());
  Controls().previous();  // through the folder now
  EXPECT_EQ(Controls().filePath(), QFileInfo(b).absoluteFilePath());
}

TEST_F(DesktopControlsTest, RaisedFaceIsShownAndNotMinimised) {
  Start();
  d->toggleShown();  // hidden through the tray
  ASSERT_FALSE(d->isVisible());
  Controls().raiseFace();
  EXPECT_TRUE(d->isVisible());
  d->minimize();
  ASSERT_TRUE(d->isMinimized());
  Controls().raiseFace();
  EXPECT_FALSE(d->isMinimized());
  EXPECT_TRUE(d->isVisible());
}

TEST_F(DesktopControlsTest, QuitIsSalir) {
  Start();
  Controls().quit();
  EXPECT_TRUE(inside(*d).session().closed());
}

// A command whose settings write is refused (a full disk) tells so once the caller (a
// call on the session bus) has its answer; the value the player then shows is written
// with the next write that succeeds.
TEST_F(DesktopControlsTest, ARefusedSettingIsToldAfterTheCallAndWrittenLater) {
  WriteIni("[Tavro]\nLoop=1\n");
  Start();
  ASSERT_TRUE(Controls().loop());
  const QByteArray ini = QFile::encodeName(IniPath());
  ASSERT_EQ(::chmod(ini.constData(), 0444), 0);
  Controls().setLoop(false);
  EXPECT_TRUE(ui.boxes.empty()) << "a box before the caller's answer";
  EXPECT_FALSE(Controls().loop());
  EXPECT_TRUE(Eventually([&] { return !ui.boxes.empty(); }, 2.0));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Unable to write to ") + IniPath());
  ASSERT_EQ(::chmod(ini.constData(), 0644), 0);
  Controls().openFile(Wav(QStringLiteral("next.wav"), 0.5));  // writes LastDir
  EXPECT_TRUE(ReadIni().contains("Loop=0\n")) << ReadIni().toStdString();
  EXPECT_TRUE(ReadIni().contains("LastDir=")) << ReadIni().toStdString();
}

}  // namespace
}  // namespace tavro::testing
