// Transport commands against the real audio layer: Stop and Play restart, Pause and Play
// continue, Loop applies at once, Next and Previous do nothing for a track alone in its
// folder.
#include "player/tray.h"
#include "tests/player/playback_fixture.h"

namespace tavro::testing {
namespace {

using fixtures::Format;

// A module position as one number that grows while it plays: order, then row.
DWORD Progress(DWORD modulePosition) {
  return (DWORD(LOWORD(modulePosition)) << 16) | HIWORD(modulePosition);
}

class TransportTest : public PlaybackTest {
 protected:
  // A module whose orders last 64 rows of 0.12 s each, moved to order 5: far enough from
  // the start, and slow enough that no test races its own playback.
  MainWindow& StartAtOrder5() {
    MainWindow& w = Start();
    d->loadTrack(Module(QStringLiteral("slow.xm"), "slow", 8, 64));
    EXPECT_NE(inside(w).playback().musicHandle(), 0u);
    EXPECT_TRUE(BASS_ChannelSetPosition(inside(w).playback().musicHandle(), MAKELONG(5, 0)));
    EXPECT_EQ(LOWORD(Position()), 5);
    return w;
  }
  bool LoopSetting() const {
    return inside(*d).settings().file()->readBool(QStringLiteral("Tavro"), QStringLiteral("Loop"), false);
  }
};

TEST_F(TransportTest, StopThenPlayRestartsAModuleAtOrderZero) {
  MainWindow& w = StartAtOrder5();
  w.stop();
  EXPECT_TRUE(inside(w).playback().stopped());
  EXPECT_FALSE(inside(w).tray()->isAnimated());
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_STOPPED);
  EXPECT_NE(inside(w).playback().musicHandle(), 0u);  // still loaded

  w.play();
  EXPECT_FALSE(inside(w).playback().stopped());
  EXPECT_TRUE(inside(w).tray()->isAnimated());
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  EXPECT_EQ(LOWORD(Position()), 0);
  EXPECT_LT(HIWORD(Position()), 32);
}

TEST_F(TransportTest, StopThenPlayRestartsAStreamAtItsStart) {
  MainWindow& w = Start();
  d->loadTrack(Wav(QStringLiteral("tone.wav"), 10.0));  // 16000 bytes a second
  ASSERT_TRUE(BASS_ChannelSetPosition(inside(w).playback().streamHandle(), 120000));
  w.stop();
  w.play();
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  EXPECT_LT(Position(), 60000u);
}

TEST_F(TransportTest, PlayWhilePlayingKeepsThePlace) {
  MainWindow& w = StartAtOrder5();
  w.play();
  EXPECT_EQ(LOWORD(Position()), 5);
  EXPECT_TRUE(inside(w).tray()->isAnimated());
}

TEST_F(TransportTest, PauseThenPlayContinuesAModule) {
  MainWindow& w = StartAtOrder5();
  ASSERT_TRUE(Eventually([&] { return HIWORD(Position()) >= 1; }));
  w.pause();
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PAUSED);
  EXPECT_FALSE(inside(w).tray()->isAnimated());
  EXPECT_FALSE(inside(w).playback().stopped());
  const DWORD paused = Position();
  QThread::msleep(300);
  EXPECT_EQ(Position(), paused);  // a paused output does not move

  w.play();
  EXPECT_TRUE(inside(w).tray()->isAnimated());
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  EXPECT_EQ(LOWORD(Position()), 5);
  EXPECT_GE(Progress(Position()), Progress(paused));
  EXPECT_TRUE(Eventually([&] { return Progress(Position()) > Progress(paused); }));
}

TEST_F(TransportTest, PauseThenPlayContinuesAStream) {
  MainWindow& w = Start();
  d->loadTrack(Wav(QStringLiteral("tone.wav"), 10.0));
  ASSERT_TRUE(BASS_ChannelSetPosition(inside(w).playback().streamHandle(), 80000));
  w.pause();
  const DWORD paused = Position();
  EXPECT_GE(paused, 80000u);
  w.play();
  EXPECT_GE(Position(), paused);
  EXPECT_TRUE(Eventually([&] { return Position() > paused; }));
}

TEST_F(TransportTest, PauseAfterStopStillRestartsFromTheBeginning) {
  MainWindow& w = StartAtOrder5();
  w.stop();
  w.pause();
  EXPECT_TRUE(inside(w).playback().stopped());
  w.play();
  EXPECT_FALSE(inside(w).playback().stopped());
  EXPECT_EQ(LOWORD(Position()), 0);
}

TEST_F(TransportTest, LoopToggledWhileStoppedRestartsWithTheNewSetting) {
  MainWindow& w = StartAtOrder5();
  w.stop();
  w.toggleLoop();
  EXPECT_TRUE(inside(w).loopAction()->isChecked());
  EXPECT_TRUE(LoopSetting());
  EXPECT_FALSE(inside(w).playback().stopped());
  EXPECT_TRUE(inside(w).tray()->isAnimated());
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  EXPECT_EQ(LOWORD(Position()), 0);
}

TEST_F(TransportTest, LoopToggledWhilePausedResumes) {
  MainWindow& w = StartAtOrder5();
  w.pause();
  w.toggleLoop();
  EXPECT_TRUE(inside(w).loopAction()->isChecked());
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  EXPECT_EQ(LOWORD(Position()), 5);
  EXPECT_TRUE(inside(w).tray()->isAnimated());
  w.toggleLoop();
  EXPECT_FALSE(inside(w).loopAction()->isChecked());
  EXPECT_FALSE(LoopSetting());
  EXPECT_NE(ReadIni().indexOf("Loop=0"), -1) << ReadIni().toStdString();
}

// The flag reaches the channel: with it the track wraps round, without it the track ends
// (and the tray goes on animating: nothing but Pause and Stop switches it off).
TEST_F(TransportTest, LoopFlagTakesEffectAtOnce) {
  WriteIni("[Tavro]\nLoop=1\n");
  MainWindow& w = Start();
  fixtures::ModuleOptions fast;
  fast.speed = 1;
  fast.tempo = 255;  // rows of 10 ms: the module lasts about half a second
  const struct {
    const char* kind;
    QString path;
  } tracks[] = {
      {"module", Module(QStringLiteral("fast.xm"), "fast", 3, 16, Format::Xm, fast)},
      {"stream", Wav(QStringLiteral("short.wav"), 0.4)},
  };
  for (const auto& t : tracks) {
    SCOPED_TRACE(t.kind);
    if (!inside(w).loopAction()->isChecked()) w.toggleLoop();
    d->loadTrack(t.path);
    const auto key = [&] {
      return inside(w).playback().musicHandle() != 0 ? Progress(Position()) : Position();
    };
    DWORD last = key();
    EXPECT_TRUE(Eventually([&] {
      const DWORD now = key();
      const bool wrapped = now < last;
      last = now;
      return wrapped;
    })) << "never wrapped round";
    EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);

    w.toggleLoop();
    EXPECT_FALSE(inside(w).loopAction()->isChecked());
    EXPECT_TRUE(Eventually([&] { return BASS_ChannelIsActive(Channel()) == CHANNEL_STOPPED; }))
        << "never ended";
    EXPECT_TRUE(inside(w).tray()->isAnimated());
  }
}

TEST_F(TransportTest, NextAndPreviousChangeNothingForATrackAloneInItsFolder) {
  MainWindow& w = StartAtOrder5();
  w.pause();
  const DWORD position = Position();
  const QByteArray ini = ReadIni();
  const QImage face = inside(w).view().faceBuffer().copy();
  for (auto command : {&MainWindow::next, &MainWindow::previous}) {
    (w.*command)();
    EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PAUSED);
    EXPECT_EQ(Position(), position);
    EXPECT_FALSE(inside(w).playback().stopped());
    EXPECT_FALSE(inside(w).tray()->isAnimated());
    EXPECT_EQ(ReadIni(), ini);
    EXPECT_EQ(inside(w).view().faceBuffer(), face);
  }
}

TEST_F(TransportTest, PlayWithNothingLoadedOnlyClearsStopped) {
  MainWindow& w = Start();
  w.stop();
  w.play();
  EXPECT_FALSE(inside(w).playback().stopped());
  EXPECT_FALSE(inside(w).tray()->isAnimated());
  EXPECT_EQ(Channel(), 0u);
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
}  // namespace tavro::testing
