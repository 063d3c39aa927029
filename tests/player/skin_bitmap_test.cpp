// Skin bitmaps the loader refuses (cut off inside their pixels, another format under a
// .bmp name): the skin command and the start-up show the loader's message and keep the
// previous sheet and "Piel"; the skin dialog's preview shows nothing for them.
#include <QFile>

#include "player/skin_sheets.h"
#include "player/ui_seam.h"
#include "tests/player/fixture.h"
#include "util/bitmap_file.h"

namespace tavro::testing {
namespace {

class SkinBitmapTest : public PlayerTest {
 protected:
  // The built-in sheet's negative as a 24-bit bitmap, saved as `name`.
  QString Sheet(const QString& name) {
    QImage sheet = player::builtInSkinSheet();
    sheet.invertPixels();
    const QString path = Path(name);
    EXPECT_TRUE(sheet.convertToFormat(QImage::Format_RGB888).save(path, "BMP"));
    return path;
  }
  // A bitmap cut off in the middle of its pixel data.
  QString CutSheet(const QString& name) {
    const QString path = Sheet(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    EXPECT_TRUE(f.resize(f.size() / 2));
    return path;
  }
  // A PNG under a bitmap's name.
  QString PngNamedBmp(const QString& name) {
    const QString path = Path(name);
    EXPECT_TRUE(player::builtInSkinSheet().save(path, "PNG"));
    return path;
  }
  QString Piel() const {
    return inside(*d).settings().file()->readString(QStringLiteral("GUI"), QStringLiteral("Piel"), QString());
  }
};

TEST_F(SkinBitmapTest, RefusedSheetKeepsThePreviousOneAndPiel) {
  const QString good = Sheet(QStringLiteral("good.bmp"));
  Start();
  ui.pictureAnswer = good;
  d->loadSkin();
  const QImage previous = inside(*d).skin().active();
  ASSERT_NE(previous, inside(*d).skin().builtIn());

  for (const QString& refused :
       {CutSheet(QStringLiteral("cut.bmp")), PngNamedBmp(QStringLiteral("png.bmp"))}) {
    SCOPED_TRACE(refused.toStdString());
    ui.boxes.clear();
    ui.pictureAnswer = refused;
    inside(*d).loadSkinAction()->trigger();
    ASSERT_EQ(ui.boxes.size(), 1u);
    const QString message = util::readBitmapFile(refused).error;
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(ui.boxes[0].text, message);
    EXPECT_EQ(inside(*d).skin().active(), previous);
    EXPECT_EQ(Piel(), good);
  }
}

TEST_F(SkinBitmapTest, SavedSheetCutShortIsToldAtStartUpAndKept) {
  const QString cut = CutSheet(QStringLiteral("cut.bmp"));
  WriteIni("[GUI]\nPiel=" + cut.toUtf8() + "\n");
  Start();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, util::readBitmapFile(cut).error);
  EXPECT_EQ(inside(*d).skin().active(), inside(*d).skin().builtIn());
  EXPECT_EQ(Piel(), cut);
  EXPECT_TRUE(inside(*d).tickTimer().isActive());
}

TEST_F(SkinBitmapTest, PreviewShowsOnlyWhatTheLoaderTakes) {
  const QSize box(180, 120);
  const QImage good = player::skinPreview(Sheet(QStringLiteral("good.bmp")), box);
  ASSERT_FALSE(good.isNull());
  EXPECT_LE(good.width(), box.width());
  EXPECT_LE(good.height(), box.height());
  EXPECT_TRUE(player::skinPreview(CutSheet(QStringLiteral("cut.bmp")), box).isNull());
  EXPECT_TRUE(player::skinPreview(PngNamedBmp(QStringLiteral("png.bmp")), box).isNull());
  EXPECT_TRUE(player::skinPreview(Path(QStringLiteral("missing.bmp")), box).isNull());
}

}  // namespace
}  // namespace tavro::testing
