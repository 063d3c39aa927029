// Files dropped on the face and the strip, through Qt's own routing of a drag into the
// window: the first plays, several are a list, a folder plays its first playable file,
// and a drop is always taken as a copy.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QWindow>
#include <cstdio>

#include "tests/player/track_steps_fixture.h"

namespace tavro::testing {
namespace {

const QPoint kOnStrip(10, 30), kOnFace(60, 30);

class DropTest : public TrackStepsTest {
 protected:
  // Drags `paths` into the window at `at` and drops them there, as the window system
  // hands a drop to the window. The drop action taken, or Qt::IgnoreAction when refused.
  Qt::DropAction Drop(QPoint at, const QStringList& paths,
                      Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction) {
    QList<QUrl> urls;
    for (const QString& p : paths) urls << (p.contains(u':') ? QUrl(p) : QUrl::fromLocalFile(p));
    return DropUrls(at, urls, offered);
  }
  Qt::DropAction DropUrls(QPoint at, const QList<QUrl>& urls,
                          Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction) {
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(d->windowHandle(), &enter);
    if (!enter.isAccepted()) return Qt::IgnoreAction;
    QDropEvent drop(at, offered, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(d->windowHandle(), &drop);
    QCoreApplication::processEvents();  // the load runs once the drop is over
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
  }
};

TEST_F(DropTest, SeveralFilesOnTheStripPlayTheFirstAndAreTheList) {
  const QString music = MusicFolder();
  MainWindow& w = Start();
  EXPECT_EQ(Drop(kOnStrip, {music + QStringLiteral("/c.mp3"), music + QStringLiteral("/a1.wav")}),
            Qt::CopyAction);
  EXPECT_EQ(Title(), QStringLiteral("c"));
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
  w.next();
  EXPECT_EQ(Title(), QStringLiteral("a1"));
  w.next();  // the list's end, not the folder's next file
  EXPECT_EQ(Title(), QStringLiteral("a1"));
  EXPECT_EQ(LastDir(), music + u'/');
}

TEST_F(DropTest, OneFileOnTheWideFacePlaysAlone) {
  const QString music = MusicFolder();
  MainWindow& w = Start();
  w.resize(136, 58);
  EXPECT_EQ(Drop(kOnFace, {music + QStringLiteral("/a2.WAV")}), Qt::CopyAction);
  EXPECT_EQ(Title(), QStringLiteral("a2"));
  w.next();
  EXPECT_EQ(Title(), QStringLiteral("B"));
}

TEST_F(DropTest, AFolderPlaysItsFirstPlayableFile) {
  const QString music = MusicFolder();
  QDir(dir.path()).mkdir(QStringLiteral("empty"));
  MainWindow& w = Start();
  EXPECT_EQ(Drop(kOnStrip, {music}), Qt::CopyAction);
  EXPECT_EQ(Title(), QStringLiteral("a1"));
  w.next();  // played alone: on through its folder
  EXPECT_EQ(Title(), QStringLiteral("a10"));

  // Among files, a folder stands for its first file; one with none adds nothing.
  EXPECT_EQ(Drop(kOnStrip, {Path(QStringLiteral("empty")), music + QStringLiteral("/c.mp3"), music}),
            Qt::CopyAction);
  EXPECT_EQ(Title(), QStringLiteral("c"));
  w.next();
  EXPECT_EQ(Title(), QStringLiteral("a1"));
  w.next();
  EXPECT_EQ(Title(), QStringLiteral("a1"));
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(DropTest, WhatIsNoLocalFileOrOnlyMovesIsRefused) {
  const QString music = MusicFolder();
  Start();
  EXPECT_EQ(Drop(kOnStrip, {QStringLiteral("https://example.org/a.mod")}), Qt::IgnoreAction);
  EXPECT_EQ(Drop(kOnStrip, {music + QStringLiteral("/gone.mod")}), Qt::IgnoreAction);
  EXPECT_EQ(Drop(kOnStrip, {music + QStringLiteral("/a1.wav")}, Qt::MoveAction), Qt::IgnoreAction);
  EXPECT_EQ(Channel(), 0u);
  EXPECT_TRUE(QFileInfo::exists(music + QStringLiteral("/a1.wav")));
}

// A file whose name is no valid UTF-8 (Latin-1 bytes): dropped by its URL's bytes, and
// stepped to by Next, it plays.
TEST_F(DropTest, ALatin1NamedFilePlaysDroppedAndByNext) {
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("latin")));
  const QByteArray folder = QFile::encodeName(QFileInfo(Path(QStringLiteral("latin"))).canonicalFilePath());
  const QString plain = Wav(QStringLiteral("latin/a.wav"), 1.0);
  const QString written = Wav(QStringLiteral("tono.wav"), 1.0);
  const QByteArray latin = folder + "/m\xfasica.wav";
  ASSERT_EQ(std::rename(QFile::encodeName(written).constData(), latin.constData()), 0);
  MainWindow& w = Start();

  EXPECT_EQ(DropUrls(kOnStrip, {QUrl::fromEncoded("file://" + latin.toPercentEncoding("/"))}),
            Qt::CopyAction);
  EXPECT_EQ(Title(), QStringLiteral("música"));
  EXPECT_NE(Channel(), 0u);

  d->loadTrack(plain);
  w.next();
  EXPECT_EQ(Title(), QStringLiteral("música"));
  EXPECT_NE(Channel(), 0u);
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
}  // namespace tavro::testing
