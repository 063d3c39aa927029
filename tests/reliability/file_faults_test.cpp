// Files taken away from the running window: the skin file deleted after it was loaded
// (the loaded sheet goes on being drawn; the next start falls back to the built-in one),
// the settings file deleted (the next write recreates it with that key alone, and the
// reads fall back to their defaults) or made read-only (each refused write shows its
// exception box, from the menu and from the face alike, and changes nothing).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include "player/skin_sheets.h"
#include "tests/player/fixture.h"
#include "tests/reliability/reliability.h"
#include "tests/util/qt_print.h"

namespace tavro::reliability {
namespace {

using testing::inside;

const QRect kDisplay(34, 27, 46, 12);  // where the marquee moves

class FileFaults : public testing::PlayerTest {
 protected:
  // The face buffer with the display window blanked, which the marquee changes.
  QImage FaceOutsideDisplay() const {
    QImage face = inside(*d).view().faceBuffer().copy();
    for (int y = kDisplay.top(); y <= kDisplay.bottom(); ++y) {
      for (int x = kDisplay.left(); x <= kDisplay.right(); ++x) face.setPixel(x, y, 0);
    }
    return face;
  }
};

TEST_F(FileFaults, DeletedSkinKeepsDrawingAndTheNextStartFallsBack) {
  // A sheet that differs from the built-in one everywhere: its negative.
  QImage sheet = player::builtInSkinSheet();
  sheet.invertPixels();
  const QString skin = Path(QStringLiteral("negativo.bmp"));
  ASSERT_TRUE(sheet.save(skin, "BMP"));
  WriteIni("[Tavro]\nLoop=1\n[GUI]\nDark=20\nPiel=" + skin.toUtf8() + "\nBarraPiel=1\n");

  Start();
  ASSERT_EQ(inside(*d).skin().active(), sheet);
  RunFor(100);
  const QImage drawn = FaceOutsideDisplay();
  EXPECT_EQ(inside(*d).view().faceBuffer().pixel(0, 0), sheet.pixel(0, 0));
  EXPECT_EQ(inside(*d).view().faceBuffer().pixel(135, 57), sheet.pixel(135, 57));

  ASSERT_TRUE(QFile::remove(skin));
  RunFor(300);  // a dozen ticks, each painting the face
  EXPECT_EQ(inside(*d).skin().active(), sheet);
  EXPECT_EQ(FaceOutsideDisplay(), drawn);
  EXPECT_TRUE(ui.boxes.empty());
  const QByteArray whileRunning = ReadIni();
  EXPECT_TRUE(whileRunning.contains("Piel=" + skin.toUtf8()));

  d.reset();
  Start();
  EXPECT_EQ(inside(*d).skin().active(), player::builtInSkinSheet());
  EXPECT_TRUE(ui.boxes.empty());
  // "Sin Piel" written back, every other line as it was.
  EXPECT_EQ(ReadIni(), QByteArray(whileRunning).replace("Piel=" + skin.toUtf8(), "Piel=Sin Piel"));
}

TEST_F(FileFaults, DeletedSettingsFileIsRecreatedWithTheNextKeyAlone) {
  WriteIni("[Tavro]\nLastDir=/musica/\nLoop=0\n[GUI]\nColor1=16711680\nDark=20\nBarraPiel=0\n");
  Start();
  ASSERT_FALSE(inside(*d).loopAction()->isChecked());
  ASSERT_TRUE(QFile::remove(IniPath()));

  inside(*d).loopAction()->trigger();
  EXPECT_TRUE(inside(*d).loopAction()->isChecked());
  EXPECT_EQ(ReadIni(), QByteArray("[Tavro]\nLoop=1\n"));
  // The keys that went with the file read as their defaults from now on.
  EXPECT_EQ(inside(*d).settings().file()->readString(QStringLiteral("Tavro"), QStringLiteral("LastDir"),
                                                     QStringLiteral(".")),
            QStringLiteral("."));
  EXPECT_EQ(inside(*d).settings().file()->readInteger(QStringLiteral("GUI"), QStringLiteral("Dark"), 50), 50);

  inside(*d).skinColorsAction()->trigger();
  EXPECT_EQ(ReadIni(), QByteArray("[Tavro]\nLoop=1\n[GUI]\nBarraPiel=1\n"));
  EXPECT_TRUE(ui.boxes.empty());
}

// Read-only for everyone, as a user makes a file read-only.
void MakeReadOnly(const QString& path) {
  ASSERT_TRUE(
      QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

TEST_F(FileFaults, ReadOnlySettingsFileShowsTheBoxForEachRefusedWrite) {
  WriteIni("[Tavro]\nLoop=0\n[GUI]\nColor1=16711680\nDark=20\n");
  Start();
  d->toggleWidth();  // the wide face, with its loop button
  MakeReadOnly(IniPath());
  const QByteArray before = ReadIni();
  const QString refused = QStringLiteral("Unable to write to ") + IniPath();

  // From the menu, and from the face through the window's own mouse events: the box
  // shows and nothing leaves the handler.
  inside(*d).loopAction()->trigger();
  inside(*d).defaultColorsAction()->trigger();
  QTest::mouseClick(d.get(), Qt::LeftButton, {}, QPoint(101, 33));  // the loop button
  ASSERT_EQ(ui.boxes.size(), 3u);
  for (const auto& box : ui.boxes) {
    EXPECT_EQ(box.text, refused);
    EXPECT_EQ(box.caption, d->windowTitle());
  }
  EXPECT_EQ(ReadIni(), before);
  RunFor(100);  // the window goes on ticking
}

TEST_F(FileFaults, MissingSkinWithAReadOnlySettingsFileStillStarts) {
  WriteIni("[GUI]\nPiel=/no/such/piel.bmp\nBarraPiel=1\n");
  MakeReadOnly(IniPath());
  Start();
  // The write-back of "Sin Piel" is refused and said; the start-up goes on to the end.
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Unable to write to ") + IniPath());
  EXPECT_EQ(inside(*d).skin().active(), player::builtInSkinSheet());
  EXPECT_TRUE(inside(*d).skinColorsAction()->isChecked());
  EXPECT_TRUE(inside(*d).tickTimer().isActive());
}

}  // namespace
}  // namespace tavro::reliability
