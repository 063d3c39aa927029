// Start-up and shutdown of the main window.
#include <QGuiApplication>
#include <QScreen>

#include "audio/layer.h"
#include "audio/testing.h"
#include "player/tray.h"
#include "tests/player/fixture.h"
#include "util/version.h"

namespace tavro::testing {
namespace {

using StartupTest = PlayerTest;

// Runs the window's start-up under different settings files, command lines and audio failures, and
// checks the state it leaves behind. Whatever a test prepares has to be in place before Start or
// Create, since the start-up takes it in there. Message boxes are collected in `ui.boxes`, so an
// empty list means nothing was reported to the user.
TEST_F(StartupTest, FreshFolderStartsWithTheDefaults) {
  MainWindow& w = Start();
  EXPECT_EQ(inside(w).settings().openDialog().initialDir, QStringLiteral("."));
  EXPECT_FALSE(inside(w).loopAction()->isChecked());
  EXPECT_FALSE(inside(w).skinColorsAction()->isChecked());
  EXPECT_EQ(inside(w).playback().trackTitle(), QStringLiteral(TAVRO_NAME_AND_VERSION));
  EXPECT_EQ(w.playback().channel(), 0u);
  EXPECT_EQ(inside(w).skin().active(), inside(w).skin().builtIn());
  EXPECT_TRUE(inside(w).session().firstShown());
  EXPECT_TRUE(inside(w).tickTimer().isActive());
  EXPECT_EQ(inside(w).tickTimer().interval(), 25);
  // The buffer has the wide face's size from the start, although the window itself opens only 32
  // pixels wide.
  EXPECT_EQ(inside(w).view().faceBuffer().size(), QSize(136, 58));
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(StartupTest, CompactWindowIsDockedBottomRight) {
  MainWindow& w = Start();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(w.size(), QSize(32, 58));
  // The 86 is the window's height of 58 plus 28 pixels left free below it: on a 1024 x 768 screen
  // the window stands at (992, 682).
  EXPECT_EQ(w.pos(), QPoint(screen.width() - 32, screen.height() - 86));
  EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(StartupTest, SavedSettingsAreRead) {
  // Lines end in CR LF here and in a bare LF in the other tests, so both endings must be read.
  WriteIni("[Tavro]\r\nLastDir=/music/\r\nLoop=1\r\n[GUI]\r\nBarraPiel=1\r\n");
  MainWindow& w = Start();
  EXPECT_EQ(inside(w).settings().openDialog().initialDir, QStringLiteral("/music/"));
  EXPECT_TRUE(inside(w).loopAction()->isChecked());
  EXPECT_TRUE(inside(w).skinColorsAction()->isChecked());
}

TEST_F(StartupTest, VanishedSkinFileFallsBackAndIsForgotten) {
  WriteIni("[GUI]\nPiel=/nonexistent/skin.bmp\n");
  MainWindow& w = Start();
  EXPECT_EQ(inside(w).skin().active(), inside(w).skin().builtIn());
  // The fallback is also written to the file, so the lost path is not tried at the next start.
  EXPECT_EQ(inside(w).settings().file()->readString(QStringLiteral("GUI"), QStringLiteral("Piel"), QString()),
            QStringLiteral("Sin Piel"));
}

TEST_F(StartupTest, SavedSkinFileIsLoaded) {
  QImage sheet(159, 96, QImage::Format_RGB32);
  sheet.fill(qRgb(10, 20, 30));
  // The space in the name checks that the path is read whole. The sheet is one flat colour, so a
  // single pixel is enough to recognise it.
  const QString path = Path(QStringLiteral("my skin.bmp"));
  ASSERT_TRUE(sheet.save(path, "BMP"));
  WriteIni(QByteArray("[GUI]\nPiel=") + path.toUtf8() + "\n");
  MainWindow& w = Start();
  EXPECT_EQ(inside(w).skin().active().pixel(0, 0), qRgb(10, 20, 30));
}

TEST_F(StartupTest, HidingAndShowingDoesNotStartAgain) {
  MainWindow& w = Start();
  w.move(100, 100);
  w.resize(136, 58);
  // The null image serves as a marker: a second start-up would choose a skin and replace it, just
  // as it would undo the position and width set above.
  inside(w).skin().active() = QImage();
  w.hide();
  w.show();
  EXPECT_EQ(w.pos(), QPoint(100, 100));
  EXPECT_EQ(w.width(), 136);
  EXPECT_TRUE(inside(w).skin().active().isNull());  // the skin was not chosen again
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(StartupTest, WrongLibraryVersionEndsTheProcess) {
  audio::testing::SetReportedVersion(MAKELONG(1, 3));
  Create();
  // The override outlives the window's creation, so it is lifted before the assertions; a failed
  // ASSERT returns early and would otherwise leave it set for later tests.
  audio::testing::SetReportedVersion(std::nullopt);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Error al cargar BASS"));
  EXPECT_TRUE(ui.boxes[0].caption.startsWith(QStringLiteral("Error Nº")));
  // The exit code is recorded by the test's user interface instead of ending the process, which is
  // why the test can go on to check it.
  EXPECT_EQ(ui.endedWith, 1);
}

TEST_F(StartupTest, NoOutputDeviceShowsTheInitErrorAndGoesOn) {
  audio::testing::SetDeviceOpenFails(true);
  MainWindow& w = Start();
  audio::testing::SetDeviceOpenFails(false);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Error en BASS_Init"));
  EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Error Nº") + QString::number(AUDIO_ERR_NO_DEVICE));
  // Unlike a wrong library version, a missing device leaves the window running, with its tick
  // active and its compact size.
  EXPECT_TRUE(inside(w).tickTimer().isActive());
  EXPECT_EQ(w.size(), QSize(32, 58));
}

TEST_F(StartupTest, CommandLineThatIsNoFileStartsEmpty) {
  const QString folder = dir.path();
  // The four cases are no parameter at all, an empty one, an existing folder and a path where no
  // file exists.
  for (const QStringList& params : {QStringList{}, QStringList{QString()}, QStringList{folder},
                                    QStringList{Path(QStringLiteral("missing.xm"))}}) {
    MainWindow& w = Start(params);
    EXPECT_EQ(w.playback().channel(), 0u) << params.join(u' ').toStdString();
    EXPECT_EQ(inside(w).playback().trackTitle(), QStringLiteral(TAVRO_NAME_AND_VERSION));
    EXPECT_TRUE(ui.boxes.empty());
    // `w` refers to the window that `d` holds, so it must not be used past this point.
    d.reset();
  }
}

TEST_F(StartupTest, CloseReleasesEverything) {
  MainWindow& w = Start();
  w.close();
  // Closing does not destroy the window object, so its released state can still be read here.
  EXPECT_TRUE(inside(w).session().closed());
  EXPECT_EQ(inside(w).settings().file(), nullptr);
  EXPECT_TRUE(inside(w).view().faceBuffer().isNull());
  EXPECT_FALSE(inside(w).tickTimer().isActive());
}

}  // namespace
}  // namespace tavro::testing
