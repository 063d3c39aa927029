// Next and Previous in the real window: through the current track's folder as the
// browser lists it, and through the files chosen together (command line, open dialog),
// which also go on by themselves at the end of each track.
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <cstring>

#include "browser/playlist_browser.h"
#include "player/tray.h"
#include "tests/player/track_steps_fixture.h"
#include "util/version.h"

namespace tavro::testing {
namespace {

using browser::PlaylistBrowser;

// In the C locale the browser compares code points; in Spanish numbers go by value.
TEST_F(TrackStepsTest, NextAndPreviousWalkTheFolderAsTheBrowserListsIt) {
  const QString music = MusicFolder();
  const QLocale system;
  const struct {
    int line;
    QLocale locale;
    const char* order;
  } cases[] = {
      {__LINE__, QLocale::c(), "a1 a10 a2 B c"},
      {__LINE__, QLocale(QLocale::Spanish, QLocale::Spain), "a1 a2 a10 B c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    QLocale::setDefault(c.locale);
    QStringList listed;
    QString first;
    {
      PlaylistBrowser browser;
      browser.setDirectory(music);
      browser.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
      ASSERT_TRUE(Eventually([&] { return browser.fileCount() == 5; }, 5));
      QTest::qWait(200);  // the model sorts on a timer after it lists
      for (int row = 0; row < browser.fileCount(); ++row)
        listed << QFileInfo(browser.fileAt(row)).completeBaseName();
      first = browser.fileAt(0);
    }

    MainWindow& w = Start();
    d->loadTrack(first);
    QStringList walked{Title()};
    for (int i = 0; i < 5; ++i) {
      w.next();
      if (Title() != walked.last()) walked << Title();
    }
    EXPECT_EQ(walked.join(u' '), listed.join(u' '));
    EXPECT_EQ(walked.join(u' '), QString::fromUtf8(c.order));
    const DWORD last = Channel();
    w.next();  // no wrap at the end
    EXPECT_EQ(Channel(), last);
    EXPECT_EQ(BASS_ChannelIsActive(last), CHANNEL_PLAYING);

    for (qsizetype i = listed.size() - 2; i >= 0; --i) {
      w.previous();
      EXPECT_EQ(Title(), listed[i]);
    }
    const DWORD start = Channel();
    w.previous();  // nor at the start
    EXPECT_EQ(Channel(), start);
    EXPECT_TRUE(ui.boxes.empty());
  }
  QLocale::setDefault(system);
}

TEST_F(TrackStepsTest, TheFacesSplitButtonAndTheMenuStepAlike) {
  const QString music = MusicFolder();
  MainWindow& w = Start();
  w.resize(136, 58);
  d->loadTrack(music + QStringLiteral("/a1.wav"));
  inside(w).nextAction()->trigger();
  EXPECT_EQ(Title(), QStringLiteral("a10"));
  ClickFace(kNext);
  EXPECT_EQ(Title(), QStringLiteral("a2"));
  ClickFace(kPrev);
  EXPECT_EQ(Title(), QStringLiteral("a10"));
  inside(w).previousAction()->trigger();
  EXPECT_EQ(Title(), QStringLiteral("a1"));
}

TEST_F(TrackStepsTest, AFileOutsideTheMaskStepsFromWhereItSorts) {
  const QString music = MusicFolder();
  Wav(QStringLiteral("music/a3.ogg.raw"), 0.2);  // played, though the browser would not list it
  MainWindow& w = Start();
  d->loadTrack(music + QStringLiteral("/a3.ogg.raw"));
  ASSERT_NE(Channel(), 0u);
  w.next();
  EXPECT_EQ(Title(), QStringLiteral("B"));
  d->loadTrack(music + QStringLiteral("/a3.ogg.raw"));
  w.previous();
  EXPECT_EQ(Title(), QStringLiteral("a2"));
}

TEST_F(TrackStepsTest, AFailedLoadStillStepsFromTheFileThatFailed) {
  const QString music = MusicFolder();
  Bytes(QStringLiteral("music/a3.wav"), {0, 1, 2, 3});
  MainWindow& w = Start();
  d->loadTrack(music + QStringLiteral("/a3.wav"));
  ASSERT_EQ(ui.boxes.size(), 1u);
  w.next();
  EXPECT_EQ(Title(), QStringLiteral("B"));
}

TEST_F(TrackStepsTest, NothingLoadedNothingToStepFrom) {
  MusicFolder();
  MainWindow& w = Start();
  w.next();
  w.previous();
  EXPECT_EQ(Channel(), 0u);
  EXPECT_EQ(Title(), QStringLiteral(TAVRO_NAME_AND_VERSION));
}

// Several files named on the command line are the list, in their order; at the end of
// each track the next one plays, and the last ends as a lone track does.
TEST_F(TrackStepsTest, FilesNamedTogetherPlayOneAfterAnother) {
  const QString music = MusicFolder();
  const QStringList files{music + QStringLiteral("/c.mp3"), music + QStringLiteral("/B.xm"),
                          music + QStringLiteral("/a1.wav")};
  MainWindow& w = Start(files);
  EXPECT_EQ(Title(), QStringLiteral("c"));
  ASSERT_TRUE(Eventually([&] { return Title() == QStringLiteral("B"); }, 10)) << Title().toStdString();
  ASSERT_TRUE(Eventually([&] { return Title() == QStringLiteral("a1"); }, 10)) << Title().toStdString();
  ASSERT_TRUE(Eventually([&] { return BASS_ChannelIsActive(Channel()) == CHANNEL_STOPPED; }, 10));
  QTest::qWait(100);
  EXPECT_EQ(Title(), QStringLiteral("a1"));
  EXPECT_TRUE(inside(w).tray()->isAnimated());  // an end switches nothing off

  // The list, not the folder: Next at its end does nothing, Previous goes back through it.
  w.next();
  EXPECT_EQ(Title(), QStringLiteral("a1"));
  w.previous();
  EXPECT_EQ(Title(), QStringLiteral("B"));
  w.previous();
  EXPECT_EQ(Title(), QStringLiteral("c"));
  const DWORD first = Channel();
  w.previous();
  EXPECT_EQ(Channel(), first);
  EXPECT_TRUE(ui.boxes.empty());
}

// The list's next file is opened while the current one plays; one that does not open is
// told when its turn comes, and the list stops there.
TEST_F(TrackStepsTest, AListStopsAtAFileThatDoesNotOpen) {
  const QString music = MusicFolder();
  const QString bad = Bytes(QStringLiteral("music/bad.wav"), {1, 2, 3, 4});
  MainWindow& w = Start({music + QStringLiteral("/a1.wav"), bad, music + QStringLiteral("/a2.WAV")});
  EXPECT_EQ(Title(), QStringLiteral("a1"));
  QTest::qWait(100);
  EXPECT_TRUE(ui.boxes.empty()) << "told before its turn";
  ASSERT_TRUE(Eventually([&] { return !ui.boxes.empty(); }, 10));
  EXPECT_NE(ui.boxes.front().text.indexOf(QStringLiteral("bad.wav")), -1);
  QTest::qWait(500);
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(Channel(), 0u);
  w.next();
  EXPECT_EQ(Title(), QStringLiteral("a2"));
}

// A playlist chosen, dropped or opened on its own is the files it names, relative to its
// folder; one that names none says so and changes nothing.
TEST_F(TrackStepsTest, APlaylistIsTheFilesItNames) {
  const QString music = MusicFolder();
  const auto text = [](const char* s) { return std::vector<std::uint8_t>(s, s + std::strlen(s)); };
  const QString list = Bytes(QStringLiteral("music/list.m3u"), text("#EXTM3U\nB.xm\nmissing.xm\na1.wav\n"));
  const QString none = Bytes(QStringLiteral("music/none.pls"), text("[playlist]\nFile1=gone.xm\n"));
  MainWindow& w = Start();
  d->loadTrack(list);
  EXPECT_EQ(Title(), QStringLiteral("B"));
  w.next();
  EXPECT_EQ(Title(), QStringLiteral("a1"));
  w.next();  // the list's end
  EXPECT_EQ(Title(), QStringLiteral("a1"));
  EXPECT_TRUE(ui.boxes.empty());

  w.playFiles({none});
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_NE(ui.boxes.front().text.indexOf(QStringLiteral("none.pls")), -1);
  EXPECT_EQ(Title(), QStringLiteral("a1")) << "what played goes on";
}

TEST_F(TrackStepsTest, StopPauseAndLoopAreNoEnd) {
  const QString music = MusicFolder();
  MainWindow& w = Start({music + QStringLiteral("/a1.wav"), music + QStringLiteral("/a2.WAV")});
  inside(w).tickTimer().stop();
  w.stop();
  for (int i = 0; i < 3; ++i) inside(w).onTick();
  EXPECT_EQ(Title(), QStringLiteral("a1"));
  w.play();
  w.pause();
  for (int i = 0; i < 3; ++i) inside(w).onTick();
  EXPECT_EQ(Title(), QStringLiteral("a1"));

  w.toggleLoop();  // plays again, looping
  inside(w).tickTimer().start();
  QTest::qWait(700);  // more than three times the track
  EXPECT_EQ(Title(), QStringLiteral("a1"));
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);

  // Loop off: the track ends and the list goes on.
  w.toggleLoop();
  EXPECT_TRUE(Eventually([&] { return Title() == QStringLiteral("a2"); }, 10));
}

TEST_F(TrackStepsTest, ATrackPlayedAloneEndsThere) {
  const QString music = MusicFolder();
  MainWindow& w = Start();
  d->loadTrack(music + QStringLiteral("/a1.wav"));
  ASSERT_TRUE(Eventually([&] { return BASS_ChannelIsActive(Channel()) == CHANNEL_STOPPED; }, 10));
  QTest::qWait(100);
  EXPECT_EQ(Title(), QStringLiteral("a1"));
  w.next();  // the folder
  EXPECT_EQ(Title(), QStringLiteral("a10"));
}

// The open dialog's multiple selection is a list too; a file loaded on its own (the
// browser's double-click) ends it, and Next goes on through that file's folder.
TEST_F(TrackStepsTest, TheDialogsSelectionIsAListUntilAFileIsLoadedAlone) {
  const QString music = MusicFolder();
  MainWindow& w = Start();
  ui.openFilesAnswers.push_back({music + QStringLiteral("/c.mp3"), music + QStringLiteral("/a1.wav")});
  inside(w).loadAction()->trigger();
  EXPECT_EQ(Title(), QStringLiteral("c"));
  w.next();
  EXPECT_EQ(Title(), QStringLiteral("a1"));
  w.previous();
  EXPECT_EQ(Title(), QStringLiteral("c"));

  d->loadTrack(music + QStringLiteral("/a2.WAV"));
  w.next();
  EXPECT_EQ(Title(), QStringLiteral("B"));
  w.previous();
  EXPECT_EQ(Title(), QStringLiteral("a2"));

  // One file chosen in the dialog is played alone.
  ui.openFilesAnswers.push_back({music + QStringLiteral("/a10.wav")});
  inside(w).loadAction()->trigger();
  w.next();
  EXPECT_EQ(Title(), QStringLiteral("a2"));
}

}  // namespace
}  // namespace tavro::testing
