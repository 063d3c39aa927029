// Start-up and shutdown of the main window.
#include <QGuiApplication>
#include <QScreen>

#include "audio/layer.h"
#include "audio/testing.h"
#include "player/tray.h"
#include "tests/player/fixture.h"

namespace tavro::testing {
namespace {

using StartupTest = PlayerTest;

TEST_F(StartupTest, FreshFolderStartsWithTheDefaults) {
  TD& w = Start();
  EXPECT_EQ(w.OpenD.InitialDir, QStringLiteral("."));
  EXPECT_FALSE(w.Loop1->isChecked());
  EXPECT_FALSE(w.DelSkin->isChecked());
  EXPECT_EQ(w.S.TrackTitle, QStringLiteral("Tavro 2.1"));
  EXPECT_EQ(w.S.MusicHandle + w.S.StreamHandle, 0u);
  EXPECT_EQ(w.BGI.Picture, w.Skin.Picture);
  EXPECT_TRUE(w.Skin.Enabled);
  EXPECT_TRUE(w.FastT.isActive());
  EXPECT_EQ(w.FastT.interval(), 25);
  EXPECT_EQ(w.S.FaceBuffer.size(), QSize(136, 58));
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(StartupTest, CompactWindowIsDockedBottomRight) {
  TD& w = Start();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(w.size(), QSize(32, 58));
  EXPECT_EQ(w.pos(), QPoint(screen.width() - 32, screen.height() - 86));
  EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(StartupTest, SavedSettingsAreRead) {
  WriteIni("[Tavro]\r\nLastDir=/music/\r\nLoop=1\r\n[GUI]\r\nBarraPiel=1\r\n");
  TD& w = Start();
  EXPECT_EQ(w.OpenD.InitialDir, QStringLiteral("/music/"));
  EXPECT_TRUE(w.Loop1->isChecked());
  EXPECT_TRUE(w.DelSkin->isChecked());
}

TEST_F(StartupTest, VanishedSkinFileFallsBackAndIsForgotten) {
  WriteIni("[GUI]\nPiel=/nonexistent/skin.bmp\n");
  TD& w = Start();
  EXPECT_EQ(w.BGI.Picture, w.Skin.Picture);
  EXPECT_EQ(w.S.Settings->readString(QStringLiteral("GUI"), QStringLiteral("Piel"), QString()),
            QStringLiteral("Sin Piel"));
}

TEST_F(StartupTest, SavedSkinFileIsLoaded) {
  QImage sheet(159, 96, QImage::Format_RGB32);
  sheet.fill(qRgb(10, 20, 30));
  const QString path = Path(QStringLiteral("my skin.bmp"));
  ASSERT_TRUE(sheet.save(path, "BMP"));
  WriteIni(QByteArray("[GUI]\nPiel=") + path.toUtf8() + "\n");
  TD& w = Start();
  EXPECT_EQ(w.BGI.Picture.pixel(0, 0), qRgb(10, 20, 30));
}

TEST_F(StartupTest, HidingAndShowingDoesNotStartAgain) {
  TD& w = Start();
  w.move(100, 100);
  w.resize(136, 58);
  w.BGI.Picture = QImage();
  w.hide();
  w.show();
  EXPECT_EQ(w.pos(), QPoint(100, 100));
  EXPECT_EQ(w.width(), 136);
  EXPECT_TRUE(w.BGI.Picture.isNull());  // the skin was not chosen again
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(StartupTest, WrongLibraryVersionEndsTheProcess) {
  audio::testing::SetReportedVersion(MAKELONG(1, 3));
  Create();
  audio::testing::SetReportedVersion(std::nullopt);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Error al cargar BASS"));
  EXPECT_TRUE(ui.boxes[0].caption.startsWith(QStringLiteral("Error Nº")));
  EXPECT_EQ(ui.endedWith, 1);
}

TEST_F(StartupTest, NoOutputDeviceShowsTheInitErrorAndGoesOn) {
  audio::testing::SetDeviceOpenFails(true);
  TD& w = Start();
  audio::testing::SetDeviceOpenFails(false);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Error en BASS_Init"));
  EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Error Nº") + QString::number(AUDIO_ERR_NO_DEVICE));
  EXPECT_TRUE(w.FastT.isActive());
  EXPECT_EQ(w.size(), QSize(32, 58));
}

TEST_F(StartupTest, CommandLineThatIsNoFileStartsEmpty) {
  const QString folder = dir.path();
  for (const QStringList& params : {QStringList{}, QStringList{QString()}, QStringList{folder},
                                    QStringList{Path(QStringLiteral("missing.xm"))}}) {
    TD& w = Start(params);
    EXPECT_EQ(w.S.MusicHandle + w.S.StreamHandle, 0u) << params.join(u' ').toStdString();
    EXPECT_EQ(w.S.TrackTitle, QStringLiteral("Tavro 2.1"));
    EXPECT_TRUE(ui.boxes.empty());
    d.reset();
  }
}

TEST_F(StartupTest, CloseReleasesEverything) {
  TD& w = Start();
  w.close();
  EXPECT_TRUE(w.Closed);
  EXPECT_FALSE(w.S.Settings);
  EXPECT_TRUE(w.S.FaceBuffer.isNull());
  EXPECT_FALSE(w.FastT.isActive());
}

}  // namespace
}  // namespace tavro::testing
