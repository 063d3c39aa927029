// Transport commands against the real audio layer: Stop and Play restart, Pause and Play
// continue, Loop applies at once, Next and Previous do nothing.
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
  TD& StartAtOrder5() {
    TD& w = Start();
    LoadTrack(Module(QStringLiteral("slow.xm"), "slow", 8, 64));
    EXPECT_NE(w.S.MusicHandle, 0u);
    EXPECT_TRUE(BASS_ChannelSetPosition(w.S.MusicHandle, MAKELONG(5, 0)));
    EXPECT_EQ(LOWORD(Position()), 5);
    return w;
  }
  bool LoopSetting() const {
    return d->S.Settings->readBool(QStringLiteral("Tavro"), QStringLiteral("Loop"), false);
  }
};

TEST_F(TransportTest, StopThenPlayRestartsAModuleAtOrderZero) {
  TD& w = StartAtOrder5();
  w.StopBClick();
  EXPECT_TRUE(w.S.Stopped);
  EXPECT_FALSE(w.Tray->Animated());
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_STOPPED);
  EXPECT_NE(w.S.MusicHandle, 0u);  // still loaded

  w.PlayBClick();
  EXPECT_FALSE(w.S.Stopped);
  EXPECT_TRUE(w.Tray->Animated());
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  EXPECT_EQ(LOWORD(Position()), 0);
  EXPECT_LT(HIWORD(Position()), 32);
}

TEST_F(TransportTest, StopThenPlayRestartsAStreamAtItsStart) {
  TD& w = Start();
  LoadTrack(Wav(QStringLiteral("tone.wav"), 10.0));  // 16000 bytes a second
  ASSERT_TRUE(BASS_ChannelSetPosition(w.S.StreamHandle, 120000));
  w.StopBClick();
  w.PlayBClick();
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  EXPECT_LT(Position(), 60000u);
}

TEST_F(TransportTest, PlayWhilePlayingKeepsThePlace) {
  TD& w = StartAtOrder5();
  w.PlayBClick();
  EXPECT_EQ(LOWORD(Position()), 5);
  EXPECT_TRUE(w.Tray->Animated());
}

TEST_F(TransportTest, PauseThenPlayContinuesAModule) {
  TD& w = StartAtOrder5();
  ASSERT_TRUE(Eventually([&] { return HIWORD(Position()) >= 1; }));
  w.PauseBClick();
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PAUSED);
  EXPECT_FALSE(w.Tray->Animated());
  EXPECT_FALSE(w.S.Stopped);
  const DWORD paused = Position();
  QThread::msleep(300);
  EXPECT_EQ(Position(), paused);  // a paused output does not move

  w.PlayBClick();
  EXPECT_TRUE(w.Tray->Animated());
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  EXPECT_EQ(LOWORD(Position()), 5);
  EXPECT_GE(Progress(Position()), Progress(paused));
  EXPECT_TRUE(Eventually([&] { return Progress(Position()) > Progress(paused); }));
}

TEST_F(TransportTest, PauseThenPlayContinuesAStream) {
  TD& w = Start();
  LoadTrack(Wav(QStringLiteral("tone.wav"), 10.0));
  ASSERT_TRUE(BASS_ChannelSetPosition(w.S.StreamHandle, 80000));
  w.PauseBClick();
  const DWORD paused = Position();
  EXPECT_GE(paused, 80000u);
  w.PlayBClick();
  EXPECT_GE(Position(), paused);
  EXPECT_TRUE(Eventually([&] { return Position() > paused; }));
}

TEST_F(TransportTest, PauseAfterStopStillRestartsFromTheBeginning) {
  TD& w = StartAtOrder5();
  w.StopBClick();
  w.PauseBClick();
  EXPECT_TRUE(w.S.Stopped);
  w.PlayBClick();
  EXPECT_FALSE(w.S.Stopped);
  EXPECT_EQ(LOWORD(Position()), 0);
}

TEST_F(TransportTest, LoopToggledWhileStoppedRestartsWithTheNewSetting) {
  TD& w = StartAtOrder5();
  w.StopBClick();
  w.Loop1Click();
  EXPECT_TRUE(w.Loop1->isChecked());
  EXPECT_TRUE(LoopSetting());
  EXPECT_FALSE(w.S.Stopped);
  EXPECT_TRUE(w.Tray->Animated());
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  EXPECT_EQ(LOWORD(Position()), 0);
}

TEST_F(TransportTest, LoopToggledWhilePausedResumes) {
  TD& w = StartAtOrder5();
  w.PauseBClick();
  w.Loop1Click();
  EXPECT_TRUE(w.Loop1->isChecked());
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  EXPECT_EQ(LOWORD(Position()), 5);
  EXPECT_TRUE(w.Tray->Animated());
  w.Loop1Click();
  EXPECT_FALSE(w.Loop1->isChecked());
  EXPECT_FALSE(LoopSetting());
  EXPECT_NE(ReadIni().indexOf("Loop=0"), -1) << ReadIni().toStdString();
}

// The flag reaches the channel: with it the track wraps round, without it the track ends
// (and the tray goes on animating: nothing but Pause and Stop switches it off).
TEST_F(TransportTest, LoopFlagTakesEffectAtOnce) {
  WriteIni("[Tavro]\nLoop=1\n");
  TD& w = Start();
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
    if (!w.Loop1->isChecked()) w.Loop1Click();
    LoadTrack(t.path);
    const auto key = [&] { return w.S.MusicHandle != 0 ? Progress(Position()) : Position(); };
    DWORD last = key();
    EXPECT_TRUE(Eventually([&] {
      const DWORD now = key();
      const bool wrapped = now < last;
      last = now;
      return wrapped;
    })) << "never wrapped round";
    EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);

    w.Loop1Click();
    EXPECT_FALSE(w.Loop1->isChecked());
    EXPECT_TRUE(Eventually([&] { return BASS_ChannelIsActive(Channel()) == CHANNEL_STOPPED; }))
        << "never ended";
    EXPECT_TRUE(w.Tray->Animated());
  }
}

TEST_F(TransportTest, NextAndPreviousChangeNothing) {
  TD& w = StartAtOrder5();
  w.PauseBClick();
  const DWORD position = Position();
  const QByteArray ini = ReadIni();
  const QImage face = w.S.FaceBuffer.copy();
  for (auto command : {&TD::N1Click, &TD::N5Click}) {
    (w.*command)();
    EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PAUSED);
    EXPECT_EQ(Position(), position);
    EXPECT_FALSE(w.S.Stopped);
    EXPECT_FALSE(w.Tray->Animated());
    EXPECT_EQ(ReadIni(), ini);
    EXPECT_EQ(w.S.FaceBuffer, face);
  }
}

TEST_F(TransportTest, PlayWithNothingLoadedOnlyClearsStopped) {
  TD& w = Start();
  w.StopBClick();
  w.PlayBClick();
  EXPECT_FALSE(w.S.Stopped);
  EXPECT_FALSE(w.Tray->Animated());
  EXPECT_EQ(Channel(), 0u);
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
}  // namespace tavro::testing
