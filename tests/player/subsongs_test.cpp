// A module of several subsongs in the real window: they play one after another, Next and
// Previous go through them before leaving the file, Loop loops the one that plays, and
// the window, the tray and the desktop name which one it is.
#include <QDir>
#include <QTest>

#include "player/desktop_controls.h"
#include "player/tray.h"
#include "tests/player/track_steps_fixture.h"

namespace tavro::testing {
namespace {

// An IT whose third order is "---": orders 0-1 are one song and 3-4 another, each of two
// orders of four rows of 60 ms.
const fixtures::ModuleOptions kTwoSongs = [] {
  fixtures::ModuleOptions o{3, 125, 64};
  o.songEndAt = 2;
  return o;
}();

class SubsongsTest : public TrackStepsTest {
 protected:
  QString TwoSongs(const QString& name) { return Module(name, "Dos", 5, 4, fixtures::Format::It, kTwoSongs); }
  int Order() const { return LOWORD(Position()); }
};

TEST_F(SubsongsTest, TheSubsongsPlayOneAfterAnotherAndTheLastEndsThere) {
  const QString songs = TwoSongs(QStringLiteral("dos.it"));
  MainWindow& w = Start({songs});
  player::DesktopControls desktop(w);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Dos (1/2)"));
  EXPECT_EQ(inside(w).tray()->hint(), QStringLiteral("Dos (1/2)"));
  EXPECT_EQ(desktop.title(), QStringLiteral("Dos (1/2)"));
  EXPECT_EQ(desktop.subsong(), 0);
  EXPECT_EQ(Title(), QStringLiteral("Dos")) << "the face shows the module's own title";

  const DWORD first = Channel();
  ASSERT_TRUE(Eventually([&] { return w.windowTitle() == QStringLiteral("Dos (2/2)"); }, 10));
  EXPECT_NE(Channel(), first) << "opened ahead and queued, the next subsong has a channel of its own";
  EXPECT_EQ(desktop.subsong(), 1);
  EXPECT_EQ(inside(w).tray()->hint(), QStringLiteral("Dos (2/2)"));
  EXPECT_GE(Order(), 3);

  ASSERT_TRUE(Eventually([&] { return BASS_ChannelIsActive(Channel()) == CHANNEL_STOPPED; }, 10));
  QTest::qWait(150);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Dos (2/2)")) << "the last subsong ends as a lone track does";
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SubsongsTest, NextAndPreviousGoThroughTheSubsongsBeforeLeavingTheFile) {
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("songs")));
  Wav(QStringLiteral("songs/a.wav"), 5);
  const QString songs = TwoSongs(QStringLiteral("songs/b.it"));
  Wav(QStringLiteral("songs/c.wav"), 5);
  MainWindow& w = Start();
  d->loadTrack(songs);
  EXPECT_TRUE(w.canStep(-1));
  w.previous();  // from the first subsong: the previous file
  EXPECT_EQ(Title(), QStringLiteral("a"));
  w.next();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Dos (1/2)"));

  const DWORD channel = Channel();
  w.next();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Dos (2/2)"));
  EXPECT_EQ(Channel(), channel) << "chosen on the channel that plays, not loaded again";
  EXPECT_GE(Order(), 3);
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);

  // Played again from its beginning, the subsong starts where it does, not at order 0.
  w.stop();
  w.play();
  EXPECT_GE(Order(), 3);

  w.previous();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Dos (1/2)"));
  EXPECT_LT(Order(), 2);
  w.next();
  w.next();  // from the last subsong: the next file
  EXPECT_EQ(Title(), QStringLiteral("c"));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("c"));
  w.previous();  // the file before, from its first subsong
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Dos (1/2)"));
  EXPECT_TRUE(ui.boxes.empty());
}

// The bar counts the subsong's time (its orders are the file's): it starts empty in the
// second subsong, and a press on it moves within that subsong.
TEST_F(SubsongsTest, ThePositionBarCountsTheSubsongsTime) {
  const QString songs = TwoSongs(QStringLiteral("dos.it"));
  MainWindow& w = Start({songs});
  w.resize(136, 58);
  w.next();
  w.pause();
  ASSERT_EQ(w.windowTitle(), QStringLiteral("Dos (2/2)"));
  const player::Playback& playback = w.playback();
  EXPECT_NEAR(playback.length(), 480, 20) << "two orders of four rows of 60 ms, in milliseconds";
  EXPECT_LT(playback.position(), 60);

  inside(w).facePressed(player::MouseButton::Left, 84, 45);  // the bar's middle column
  inside(w).faceReleased(player::MouseButton::Left, 84, 45);
  const std::int32_t moved = playback.position();
  EXPECT_NEAR(moved, playback.length() / 2, 61) << "at the start of the row there";
  EXPECT_EQ(Order(), 4) << "the second song's second order";
  inside(w).onTick();
  EXPECT_NEAR(playback.position(), moved, 5) << "as the tick reads it back";
}

TEST_F(SubsongsTest, LoopLoopsTheSubsongThatPlays) {
  const QString songs = TwoSongs(QStringLiteral("dos.it"));
  MainWindow& w = Start({songs});
  w.next();
  ASSERT_EQ(w.windowTitle(), QStringLiteral("Dos (2/2)"));
  w.toggleLoop();
  QTest::qWait(1200);  // two and a half times the subsong
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Dos (2/2)"));
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  EXPECT_GE(Order(), 3) << "the loop goes back to the subsong's start, not the module's";
}

// A module of one subsong is titled as ever, and a list of them plays through.
TEST_F(SubsongsTest, OneSongModulesAndListsAreAsBefore) {
  const QString one = Module(QStringLiteral("uno.xm"), "Uno", 2, 4, fixtures::Format::Xm, {3, 125, 64});
  const QString songs = TwoSongs(QStringLiteral("dos.it"));
  MainWindow& w = Start({one, songs, one});
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Uno"));
  ASSERT_TRUE(Eventually([&] { return w.windowTitle() == QStringLiteral("Dos (1/2)"); }, 10));
  ASSERT_TRUE(Eventually([&] { return w.windowTitle() == QStringLiteral("Dos (2/2)"); }, 10));
  ASSERT_TRUE(Eventually([&] { return w.windowTitle() == QStringLiteral("Uno"); }, 10));
  w.previous();  // back into the module: at its first subsong
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Dos (1/2)"));
}

}  // namespace
}  // namespace tavro::testing
