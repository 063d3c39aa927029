// A file whose name is no valid UTF-8 (Latin-1 bytes) in the browser: listed under a name
// people can read, and played from the list by a double-click, through the real window.
#include <QDir>
#include <QFile>
#include <QListView>
#include <QTest>
#include <cstdio>

#include "browser/playlist_browser.h"
#include "tests/player/playback_fixture.h"

namespace tavro::testing {
namespace {

using browser::PlaylistBrowser;

using BrowserFileNameTest = PlaybackTest;

TEST_F(BrowserFileNameTest, ALatin1NameIsListedAndPlaysFromTheList) {
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("music")));
  const QString written = Wav(QStringLiteral("tono.wav"), 1.0);
  const QByteArray folder =
      QFile::encodeName(QFileInfo(dir.filePath(QStringLiteral("music"))).canonicalFilePath());
  ASSERT_EQ(std::rename(QFile::encodeName(written).constData(), (folder + "/m\xfasica.wav").constData()), 0);

  MainWindow& w = Start();
  PlaylistBrowser list;
  QObject::connect(&list, &PlaylistBrowser::fileChosen, &w, [&w](const QString& path) { w.loadTrack(path); });
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  ASSERT_TRUE(list.setDirectory(QFile::decodeName(folder)));
  ASSERT_TRUE(Eventually([&] { return list.fileCount() == 1; }, 10));
  const QModelIndex item = list.fileList->model()->index(0, 0, list.fileList->rootIndex());
  EXPECT_EQ(item.data().toString(), QStringLiteral("música.wav"));

  ASSERT_TRUE(Eventually([&] { return list.fileList->visualRect(item).isValid(); }, 10));
  const QPoint at = list.fileList->visualRect(item).center();
  QTest::mouseClick(list.fileList->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list.fileList->viewport(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_NE(inside(w).playback().streamHandle(), 0u);
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  EXPECT_EQ(inside(w).playback().trackTitle(), QStringLiteral("música"));
}

}  // namespace
}  // namespace tavro::testing
