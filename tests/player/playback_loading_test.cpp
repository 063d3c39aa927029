// Track loading: titles, the remembered directory, playlists, rejected files, a settings
// file that refuses the write, and the load command's dialog.
#include <QDir>
#include <QTimer>

#include "player/tray.h"
#include "tests/player/playback_fixture.h"
#include "util/settings.h"
#include "util/version.h"

namespace tavro::testing {
namespace {

using LoadingTest = PlaybackTest;
using fixtures::Format;

// The message box text is the path exactly as it was passed to loadTrack followed by this suffix,
// so the line break belongs to the expected text.
const QString kNotRecognised = QStringLiteral(":\r\nBass.dll no reconoce el archivo");

// A module is titled by its own song name, and only an empty one falls back to the file name.
// Streams use the file name here, cut at the last dot, so "a.b.mp3" gives "a.b" and "noext" stays
// whole.
TEST_F(LoadingTest, TitlesAndWhereTheyArePublished) {
  MainWindow& w = Start();
  const struct {
    // The row's own source line, handed to SCOPED_TRACE so that a failure inside the loop points
    // at the case and not just at the shared check.
    int line;
    QString path;
    bool module;
    const char* title;
  } cases[] = {
      {__LINE__, Module(QStringLiteral("Intro.XM"), "", 3), true, "Intro"},
      {__LINE__, Module(QStringLiteral("other.s3m"), "My Song", 3, 4, Format::S3m), true, "My Song"},
      {__LINE__, Module(QStringLiteral("título ñ.it"), "", 3, 4, Format::It), true, "título ñ"},
      {__LINE__, Mp3(QStringLiteral("a.b.mp3"), 0.5), false, "a.b"},
      {__LINE__, Wav(QStringLiteral("noext"), 0.5), false, "noext"},
      {__LINE__, Wav(QStringLiteral("-lead ing.wav"), 0.5), false, "-lead ing"},
  };
  // All cases run in one player, so each load after the first also replaces a track. When the mp3
  // follows the modules, musicHandle must have gone back to 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    d->loadTrack(c.path);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(inside(w).playback().musicHandle() != 0, c.module);
    EXPECT_EQ(inside(w).playback().streamHandle() != 0, !c.module);
    const QString title = QString::fromUtf8(c.title);
    EXPECT_EQ(inside(w).playback().trackTitle(), title);
    EXPECT_EQ(w.windowTitle(), title);
    EXPECT_EQ(inside(w).tray()->hint(), title);
    EXPECT_TRUE(inside(w).levelStrip()->toolTip().startsWith(title + QStringLiteral("\r\n\r\n")))
        << inside(w).levelStrip()->toolTip().toStdString();
    // The 4 counts the two CRLF pairs after the title: for "a.b" the tooltip must be longer than 3
    // + 4 = 7 characters.
    EXPECT_GT(inside(w).levelStrip()->toolTip().size(), title.size() + 4);  // the credit line follows
    EXPECT_EQ(LastDir(), dir.path() + u'/');
    EXPECT_EQ(inside(w).settings().openDialog().initialDir, dir.path() + u'/');
    EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
    EXPECT_TRUE(inside(w).tray()->isAnimated());
    EXPECT_EQ(inside(w).playback().volume(), 100);
    // A module's length is counted in orders, and every module above is written with 3. A stream's
    // length comes from its byte count, which has its own test.
    if (c.module) {
      EXPECT_EQ(inside(w).playback().length(), 3);
    }
  }
}

// The load paints "Cargando" and lets pending events run before it touches the old track.
TEST_F(LoadingTest, CargandoIsOnTheFaceWhileTheOldTrackStillPlays) {
  MainWindow& w = Start();
  d->loadTrack(Module(QStringLiteral("old.xm"), "Old", 4));
  const DWORD old = inside(w).playback().musicHandle();
  // The next track needs a folder of its own, otherwise the old and the new LastDir would be equal
  // and the check inside the timer could not tell them apart.
  QDir(dir.path()).mkdir(QStringLiteral("sub"));
  const QString next = Wav(QStringLiteral("sub/next.wav"), 1.0);
  // Events left over from the first load are used up here, so that what runs during the second
  // load is the timer set below.
  QCoreApplication::processEvents();
  // A tick could rewrite the text and offset that the lambda checks.
  inside(w).tickTimer().stop();
  // Any value but 0 will do: the lambda then proves that the load resets the offset.
  inside(w).display().offset() = 3;
  bool ran = false;
  // A zero timer fires only when events are processed, and nothing between here and loadTrack does
  // that. The lambda therefore sees the player in the middle of the load.
  QTimer::singleShot(0, &w, [&] {  // runs in the load's one round of event processing
    ran = true;
    EXPECT_EQ(inside(w).display().text(), QStringLiteral("Cargando"));
    EXPECT_EQ(inside(w).display().offset(), 0);
    EXPECT_EQ(inside(w).playback().musicHandle(), old);
    EXPECT_EQ(BASS_ChannelIsActive(old), CHANNEL_PLAYING);
    EXPECT_EQ(LastDir(), dir.path() + u'/');  // not yet the new folder
    // The copy keeps the pixels as they are now, because composeFace draws the face again. Equal
    // images mean that the text had already been painted and not merely assigned.
    const QImage painted = inside(w).view().faceBuffer().copy();
    inside(w).composeFace();
    EXPECT_EQ(inside(w).view().faceBuffer(), painted);  // the face already shows "Cargando"
  });
  d->loadTrack(next);
  // Without this check the expectations in the lambda could be skipped unnoticed.
  EXPECT_TRUE(ran);
  EXPECT_EQ(LastDir(), Path(QStringLiteral("sub/")));
  EXPECT_EQ(inside(w).playback().trackTitle(), QStringLiteral("next"));
}

TEST_F(LoadingTest, LoadingReleasesThePreviousTrack) {
  MainWindow& w = Start();
  d->loadTrack(Module(QStringLiteral("one.xm"), "one", 2));
  // The handle is kept by value because the player forgets it on the next load, and it is needed
  // afterwards to ask the library about the old channel.
  const DWORD first = inside(w).playback().musicHandle();
  d->loadTrack(Wav(QStringLiteral("two.wav"), 1.0));
  EXPECT_EQ(inside(w).playback().musicHandle(), 0u);
  EXPECT_NE(inside(w).playback().streamHandle(), 0u);
  EXPECT_EQ(BASS_ChannelIsActive(first), CHANNEL_STOPPED);
  // CHANNEL_STOPPED alone is not enough, since the library reports it both for a stopped channel
  // and for a handle that no longer exists. The attribute query fails only in the second case.
  EXPECT_FALSE(BASS_ChannelGetAttributes(first, nullptr, nullptr, nullptr));  // freed
}

TEST_F(LoadingTest, StreamLengthIsCountedInUnitsOf1000Bytes) {
  MainWindow& w = Start();
  // 11025 frames of 16-bit mono: 22050 bytes.
  d->loadTrack(Wav(QStringLiteral("short.wav"), 1.0, 11025, 1));
  EXPECT_EQ(BASS_StreamGetLength(inside(w).playback().streamHandle()), 22050u);
  // Integer division drops the rest: 22050 / 1000 = 22.
  EXPECT_EQ(inside(w).playback().length(), 22);
  // 1,250,000 frames of 16-bit stereo: 5,000,000 bytes.
  d->loadTrack(Wav(QStringLiteral("long.wav"), 50.0, 25000, 2));
  EXPECT_EQ(inside(w).playback().length(), 5000);
}

// A bare file name writes an empty LastDir, which stands for the folder the player was
// started in: "Cargar" and the browser open there, in this run and the next.
TEST_F(LoadingTest, BareFileNameWritesAnEmptyLastDir) {
  Wav(QStringLiteral("here.wav"), 0.5);
  const QString cwd = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  // Start has to come after setCurrent, because an empty LastDir stands for the folder that was
  // current at startup.
  MainWindow& w = Start();
  d->loadTrack(QStringLiteral("here.wav"));
  EXPECT_NE(inside(w).playback().streamHandle(), 0u);
  EXPECT_EQ(inside(w).playback().trackTitle(), QStringLiteral("here"));
  EXPECT_EQ(LastDir(), QString());
  EXPECT_EQ(inside(w).settings().openDialog().initialDir, QString());
  d->chooseTrack();
  EXPECT_EQ(ui.lastInitialDir, dir.path());
  EXPECT_EQ(w.lastDirectory(), dir.path());
  // Ends the first run. The second player has only the settings file to learn the folder from, and
  // w must not be used any more.
  d.reset();
  MainWindow& again = Start();
  // The working folder is put back before lastDirectory is asked, so the answer can only come from
  // the folder noted at startup.
  QDir::setCurrent(cwd);
  EXPECT_EQ(again.lastDirectory(), dir.path());
}

// For a playlist path loadTrack records the folder and shows "Cargando", then issues Play without
// opening anything or releasing the track. The extension matches in any case, as ".Plx" shows.
TEST_F(LoadingTest, PlaylistPathOnlyPlaysTheCurrentTrackAgain) {
  WriteIni("[Tavro]\nLoop=1\n");
  MainWindow& w = Start();
  d->loadTrack(Module(QStringLiteral("song.xm"), "Song", 4));
  w.stop();
  inside(w).tickTimer().stop();  // the tick would rewrite the display
  // Planted values: the text and offset must be overwritten by the load, while the volume of 42
  // must survive it. An ordinary load would set the volume to 100, as the first test shows.
  inside(w).display().text() = QStringLiteral("001-00");
  inside(w).display().offset() = 5;
  inside(w).playback().volume() = 42;
  const DWORD music = inside(w).playback().musicHandle();
  const QString tip = inside(w).levelStrip()->toolTip();

  // The playlist does not exist: it is never opened.
  d->loadTrack(QStringLiteral("/nowhere/Lists/Party.Plx"));

  EXPECT_EQ(inside(w).display().text(), QStringLiteral("Cargando"));
  EXPECT_EQ(inside(w).display().offset(), 0);
  EXPECT_EQ(LastDir(), QStringLiteral("/nowhere/Lists/"));
  EXPECT_EQ(inside(w).settings().openDialog().initialDir, QStringLiteral("/nowhere/Lists/"));
  // The same handle as before means the module was restarted, not loaded again.
  EXPECT_EQ(inside(w).playback().musicHandle(), music);
  EXPECT_EQ(inside(w).playback().streamHandle(), 0u);
  EXPECT_EQ(inside(w).playback().trackTitle(), QStringLiteral("Song"));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Song"));
  EXPECT_EQ(inside(w).tray()->hint(), QStringLiteral("Song"));
  EXPECT_EQ(inside(w).levelStrip()->toolTip(), tip);
  EXPECT_EQ(inside(w).playback().volume(), 42);
  EXPECT_EQ(inside(w).playback().length(), 4);
  EXPECT_TRUE(ui.boxes.empty());
  // Play was issued: the stopped track restarted.
  EXPECT_FALSE(inside(w).playback().stopped());
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  EXPECT_TRUE(inside(w).tray()->isAnimated());
}

TEST_F(LoadingTest, RejectedFilesShowTheErrorAndLeaveNoTrack) {
  // The comment line and the [GUI] key are there to show, after the loop, that rewriting LastDir
  // leaves the rest of the file alone.
  WriteIni("[Tavro]\r\nLoop=1\r\n; kept\r\n[GUI]\r\nDark=30\r\n");
  MainWindow& w = Start();
  QDir(dir.path()).mkdir(QStringLiteral("a folder.xm"));
  QDir(dir.path()).mkdir(QStringLiteral("sub"));
  const QString here = dir.path() + u'/';
  const struct {
    QString path;
    QString dir;
  } cases[] = {
      {Bytes(QStringLiteral("noise.xm"), fixtures::RandomBytes(4096, 1)), here},
      {Bytes(QStringLiteral("noise mp3 ñ.mp3"), fixtures::RandomBytes(4096, 2)), here},
      {Bytes(QStringLiteral("-empty.wav"), {}), here},
      {Path(QStringLiteral("a folder.xm")), here},
      {Path(QStringLiteral("vanished.mod")), here},
      {Path(QStringLiteral("sub/")), Path(QStringLiteral("sub/"))},  // trailing separator
  };
  for (const auto& [path, expectedDir] : cases) {
    SCOPED_TRACE(path.toStdString());
    ui.boxes.clear();
    // Each round starts with a playing track, so the failed load has a channel to release and a
    // title to reset.
    d->loadTrack(Wav(QStringLiteral("good.wav"), 2.0));
    const DWORD good = inside(w).playback().streamHandle();
    inside(w).playback().volume() = 77;

    d->loadTrack(path);

    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, path + kNotRecognised);
    // The caption carries the code of the failed open: the stream attempt, the last call.
    BASS_StreamCreateFile(AUDIO_FALSE, path.toUtf8().constData(), 0, 0, 0);
    // The library keeps only the code of its latest call, so the test repeats the failing open and
    // reads the code straight after it.
    const int code = BASS_ErrorGetCode();
    EXPECT_NE(code, 0);
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Error Nº") + QString::number(code));
    EXPECT_EQ(w.playback().channel(), 0u);
    EXPECT_EQ(BASS_ChannelIsActive(good), CHANNEL_STOPPED);
    EXPECT_EQ(inside(w).playback().trackTitle(), QStringLiteral("Mini Tavro"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Mini Tavro"));
    EXPECT_EQ(inside(w).tray()->hint(), QStringLiteral("Mini Tavro"));
    EXPECT_TRUE(inside(w).levelStrip()->toolTip().startsWith(QStringLiteral("Mini Tavro\r\n\r\n")));
    EXPECT_EQ(inside(w).playback().volume(), 77);                                // no channel to ask: kept
    // 4294967295 / 1000 = 4294967, which fits in a signed 32-bit integer.
    EXPECT_EQ(inside(w).playback().length(), std::int32_t(0xFFFFFFFFu / 1000));  // the failed query, divided
    EXPECT_EQ(LastDir(), expectedDir);
    EXPECT_EQ(inside(w).settings().openDialog().initialDir, expectedDir);
  }
  // Every other setting is as it was.
  EXPECT_TRUE(inside(w).settings().file()->readBool(QStringLiteral("Tavro"), QStringLiteral("Loop"), false));
  EXPECT_EQ(inside(w).settings().file()->readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 0), 30);
  EXPECT_TRUE(ReadIni().contains("; kept\r\n"));
}

// The loop above compares the caption with a repeated open. Here the codes are pinned to named
// constants: unreadable content gives one, a missing file the other.
TEST_F(LoadingTest, ErrorBoxCodeIsTheCodeOfTheFailedOpen) {
  Start();
  const QString path = Bytes(QStringLiteral("noise.xm"), fixtures::RandomBytes(2000, 3));
  d->loadTrack(path);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Error Nº") + QString::number(AUDIO_ERR_FILE_FORMAT));
  ui.boxes.clear();
  d->loadTrack(Path(QStringLiteral("missing.xm")));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Error Nº") + QString::number(AUDIO_ERR_FILE_OPEN));
}

TEST_F(LoadingTest, RefusedLastDirWriteIsToldOnceAndTheLoadGoesOn) {
  MainWindow& w = Start();
  // This load writes LastDir, so there is a settings file for the remove below to succeed on.
  d->loadTrack(Module(QStringLiteral("old.xm"), "Old", 4));
  const QString next = Wav(QStringLiteral("next.wav"), 1.0);
  const QString last = Module(QStringLiteral("last.xm"), "Last", 4);
  // A folder where the settings file should be: every write is refused.
  ASSERT_TRUE(QFile::remove(IniPath()));
  ASSERT_TRUE(QDir().mkdir(IniPath()));

  d->loadTrack(next);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Unable to write to ") + IniPath());
  EXPECT_EQ(inside(w).playback().musicHandle(), 0u);
  EXPECT_NE(inside(w).playback().streamHandle(), 0u);
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  EXPECT_EQ(inside(w).playback().trackTitle(), QStringLiteral("next"));
  // The dialog's folder is kept in memory and follows the track even though the file could not be
  // written.
  EXPECT_EQ(inside(w).settings().openDialog().initialDir, dir.path() + u'/');

  d->loadTrack(last);
  // The boxes are not cleared between the two loads, so a count still at 1 means the second
  // refusal was silent.
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(inside(w).playback().trackTitle(), QStringLiteral("Last"));
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
}

TEST_F(LoadingTest, LoadAfterStopStartsTheNewTrackFromItsBeginning) {
  MainWindow& w = Start();
  d->loadTrack(Module(QStringLiteral("a.xm"), "a", 8));
  BASS_ChannelSetPosition(inside(w).playback().musicHandle(), MAKELONG(5, 0));
  w.stop();
  // With 64 rows an order lasts several seconds, so the position is still in order 0 when it is
  // read. The default of 4 rows would pass in about half a second.
  d->loadTrack(Module(QStringLiteral("b.xm"), "b", 8, 64));
  EXPECT_FALSE(inside(w).playback().stopped());
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  EXPECT_EQ(LOWORD(Position()), 0);
}

TEST_F(LoadingTest, LoadCommandAsksForFilesAndLoadsTheFirst) {
  WriteIni("[Tavro]\nLastDir=/music/\n");
  MainWindow& w = Start();
  const QString first = Wav(QStringLiteral("first.wav"), 0.5);
  // third.xm is never created. Loading it would raise an error box, so the empty ui.boxes at the
  // end shows that it was left alone.
  ui.openFilesAnswers.push_back(
      {first, Wav(QStringLiteral("second.wav"), 0.5), Path(QStringLiteral("third.xm"))});
  w.chooseTrack();
  EXPECT_EQ(ui.openFilesCalls, 1);
  EXPECT_EQ(ui.lastInitialDir, QStringLiteral("/music/"));
  // An assertion, not an expectation, because the lines below index the list up to 5.
  ASSERT_EQ(ui.lastFilters.size(), 6);
  // The originals and the playlists first, as the filter always listed them, then the
  // other formats the player plays.
  EXPECT_TRUE(ui.lastFilters[0].startsWith(
      QStringLiteral("Música|*.mo3;*.xm;*.mod;*.s3m;*.it;*.mtm;*.wav;*.mp1;*.mp2;*.mp3;*.plx;*.")));
  EXPECT_TRUE(ui.lastFilters[0].contains(QStringLiteral(";*.flac;")));
  EXPECT_EQ(ui.lastFilters[1],
            QStringLiteral("Modulos musicales (mo3/xm/mod/s3m/it/mtm)|*.mo3;*.xm;*.mod;*.s3m;*.it;*.mtm"));
  EXPECT_EQ(ui.lastFilters[4], QStringLiteral("Listas|*.plx;*.m3u;*.m3u8;*.pls"));
  EXPECT_EQ(ui.lastFilters[5], QStringLiteral("Todo|*"));
  EXPECT_EQ(inside(w).playback().trackTitle(), QStringLiteral("first"));
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(LoadingTest, CancelledLoadCommandChangesNothing) {
  MainWindow& w = Start();
  // No answer has been queued, so the dialog yields no files, which is the cancelled case.
  w.chooseTrack();
  EXPECT_EQ(ui.openFilesCalls, 1);
  EXPECT_EQ(inside(w).playback().trackTitle(), QStringLiteral(TAVRO_NAME_AND_VERSION));
  EXPECT_EQ(inside(w).display().text(), QString());
  EXPECT_EQ(inside(w).settings().openDialog().initialDir, QStringLiteral("."));
  EXPECT_FALSE(ReadIni().contains("LastDir"));
}

}  // namespace
}  // namespace tavro::testing
