// The window's first show: what it shows before the first tick, and where it stands
// when a box of the start-up opens (the output's, the command line's load).
#include <QGuiApplication>
#include <QScreen>

#include "audio/testing.h"
#include "player/output_opening.h"
#include "tests/player/playback_fixture.h"

namespace tavro::testing {
namespace {

using FirstShowTest = PlaybackTest;

TEST_F(FirstShowTest, FaceAndMeterAreComposedBeforeTheFirstTick) {
  MainWindow& w = Start();
  const QImage sheet = inside(w).skin().builtIn();
  const QImage face = inside(w).view().faceBuffer();
  // The face background of the sheet, not a blank buffer.
  ASSERT_NE(sheet.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(face.pixel(0, 0), sheet.pixel(0, 0));
  EXPECT_EQ(face.pixel(135, 57), sheet.pixel(135, 57));
  // Nothing plays: the meter shows unlit, not the fully lit bars.
  const QImage meter = inside(w).view().meterBuffer();
  EXPECT_NE(meter, inside(w).view().litMeter());
  EXPECT_EQ(meter.pixel(0, 0), inside(w).view().unlitMeter().pixel(0, 0));
}

TEST_F(FirstShowTest, CommandLineLoadBoxOpensWithTheWindowDocked) {
  const QString noise = Bytes(QStringLiteral("ruido.xm"), fixtures::RandomBytes(2000, 3));
  QRect atBox;
  ui.onErrorBox = [&] { atBox = d->geometry(); };
  Start({noise});
  ASSERT_EQ(ui.boxes.size(), 1u);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(atBox, QRect(screen.width() - 32, screen.height() - 86, 32, 58));
}

TEST_F(FirstShowTest, InitErrorBoxOpensWithTheWindowDocked) {
  audio::testing::SetDeviceOpenFails(true);
  QRect atBox;
  ui.onErrorBox = [&] { atBox = d->geometry(); };
  Start();
  audio::testing::SetDeviceOpenFails(false);
  ASSERT_EQ(ui.boxes.size(), 1u);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(atBox, QRect(screen.width() - 32, screen.height() - 86, 32, 58));
}

// The output opened ahead of the window, as the program entry opens it: the first show
// takes it and does not open it again (a second opening fails and says so), and the
// command line's track plays on it.
TEST_F(FirstShowTest, TheOutputOpenedAheadIsTakenAndPlays) {
  const QString song = Module(QStringLiteral("song.xm"), "Song", 4);
  player::OutputOpening output;
  output.start(song);
  MainWindow& w = Create({song});
  w.setOutputOpening(&output);
  w.show();
  EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].caption.toStdString();
  EXPECT_EQ(BASS_ChannelIsActive(inside(w).playback().musicHandle()), CHANNEL_PLAYING);
  EXPECT_EQ(inside(w).playback().trackTitle(), QStringLiteral("Song"));
  EXPECT_EQ(inside(w).playback().length(), 4);
  // Both handed over once: the load took the track read ahead instead of opening it.
  EXPECT_FALSE(output.take().has_value());
  EXPECT_FALSE(output.takeTrack(song).has_value());
}

// A track read ahead that the library refuses: the load tells it as it tells any refused
// file, with the codes the reading met (on the thread that read it).
TEST_F(FirstShowTest, ARefusedTrackReadAheadIsToldWithItsCode) {
  const QString noise = Bytes(QStringLiteral("ruido.xm"), fixtures::RandomBytes(2000, 3));
  player::OutputOpening output;
  output.start(noise);
  MainWindow& w = Create({noise});
  w.setOutputOpening(&output);
  w.show();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, noise + QStringLiteral(":\r\nBass.dll no reconoce el archivo"));
  EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Error Nº") + QString::number(AUDIO_ERR_FILE_FORMAT));
  EXPECT_EQ(w.playback().channel(), 0u);
}

// An opening ahead that failed is told by the first show, in its place, with the code
// the opening met (the layer keeps an error code for each thread).
TEST_F(FirstShowTest, AFailedOpeningAheadIsToldWithItsCode) {
  audio::testing::SetDeviceOpenFails(true);
  player::OutputOpening output;
  output.start();
  MainWindow& w = Create();
  w.setOutputOpening(&output);
  w.show();
  audio::testing::SetDeviceOpenFails(false);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Error en BASS_Init"));
  EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Error Nº") + QString::number(AUDIO_ERR_NO_DEVICE));
}

// No output at all, opened ahead or by the first show: its box is the only one. The
// command line's good file is not told as a bad one: it waits, silent, under its name.
TEST_F(FirstShowTest, WithoutAnOutputTheGoodFileIsNotToldAsBad) {
  const QString song = Module(QStringLiteral("song.xm"), "Song", 4);
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "opened ahead" : "opened by the first show");
    audio::testing::SetDeviceOpenFails(true);
    player::OutputOpening output;
    if (ahead) output.start(song);
    MainWindow& w = Create({song});
    if (ahead) w.setOutputOpening(&output);
    w.show();
    audio::testing::SetDeviceOpenFails(false);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Error en BASS_Init"));
    EXPECT_EQ(w.playback().channel(), 0u);
    EXPECT_EQ(inside(w).playback().trackTitle(), QStringLiteral("song"));
    ui.boxes.clear();
    d.reset();
  }
}

}  // namespace
}  // namespace tavro::testing
