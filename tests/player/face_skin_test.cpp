// The skin commands on the real window: the built-in sheet, loading a sheet of any size
// and depth, refusing a file that is not a bitmap, the meter's colour source, the
// export of the built-in sheet and the copy to the clipboard.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <stdexcept>

#include "player/element.h"
#include "tests/player/face_test.h"

namespace tavro::testing {
namespace {

using SkinTest = FaceTest;

QString Piel(TD& w) {
  return w.S.Settings->readString(QStringLiteral("GUI"), QStringLiteral("Piel"), QString());
}

// The bits per pixel of a BMP file's header.
int BmpBitsPerPixel(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray head = f.read(30);
  if (head.size() < 30 || !head.startsWith("BM")) return -1;
  return static_cast<unsigned char>(head[28]) | static_cast<unsigned char>(head[29]) << 8;
}

// Writes `image` as a 32-bit bitmap with an alpha channel (a version 4 header with
// bit-field masks), which Qt's own writer does not produce.
bool SaveBmpWithAlpha(const QImage& source, const QString& path) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  const int w = image.width(), h = image.height();
  QByteArray out;
  const auto put16 = [&](int v) { out.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF)); };
  const auto put32 = [&](quint32 v) {
    put16(int(v & 0xFFFF));
    put16(int(v >> 16));
  };
  const quint32 headers = 14 + 108, pixels = quint32(w) * quint32(h) * 4;
  out.append("BM");
  put32(headers + pixels);
  put32(0);
  put32(headers);
  put32(108);  // BITMAPV4HEADER
  put32(quint32(w));
  put32(quint32(h));  // bottom-up
  put16(1);
  put16(32);
  put32(3);  // bit fields
  put32(pixels);
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  put32(0x00FF0000u);
  put32(0x0000FF00u);
  put32(0x000000FFu);
  put32(0xFF000000u);
  put32(0x73524742u);                     // sRGB
  for (int i = 0; i < 12; ++i) put32(0);  // end points and gamma
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) put32(image.pixel(x, y));
  }
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

// What the application's default handler does with an exception leaving a command.
template <typename Command>
void RunAsTheApplicationDoes(Command command) {
  try {
    command();
  } catch (const std::exception& e) {
    ShowExceptionBox(QString::fromUtf8(e.what()));
  }
}

TEST_F(SkinTest, DefaultSkinIsChosenAgain) {
  TD& w = StartStill();
  w.BGI.Picture = CoordinateSheet();
  w.Predeterminada1Click();
  EXPECT_EQ(Piel(w), QStringLiteral("Sin Piel"));
  EXPECT_EQ(w.BGI.Picture, w.Skin.Picture);
  // Painted at once.
  EXPECT_TRUE(ShowsBackground(w.S.FaceBuffer, 0, 0, 136, 39, w.Skin.Picture));
}

TEST_F(SkinTest, LoadedSheetIsShownAndRemembered) {
  const QImage sheet = CoordinateSheet();
  const QString path = Path(QStringLiteral("my skin.bmp"));
  ASSERT_TRUE(sheet.save(path, "BMP"));
  {
    TD& w = StartStill();
    ui.pictureAnswer = path;
    w.Cargarpiel1Click();
    EXPECT_EQ(ui.openPictureCalls, 1);
    EXPECT_EQ(w.BGI.Picture, sheet);
    EXPECT_EQ(Piel(w), path);
    EXPECT_TRUE(ShowsBackground(w.S.FaceBuffer, 0, 0, 136, 39, sheet));
  }
  d.reset();
  TD& again = Start();
  EXPECT_EQ(again.BGI.Picture, sheet);
}

TEST_F(SkinTest, RelativeChoiceIsStoredAsAFullPath) {
  const QString path = Path(QStringLiteral("skin.bmp"));
  ASSERT_TRUE(CoordinateSheet().save(path, "BMP"));
  TD& w = StartStill();
  const QString before = QDir::currentPath();
  QDir::setCurrent(AppDir());
  ui.pictureAnswer = QStringLiteral("skin.bmp");
  w.Cargarpiel1Click();
  QDir::setCurrent(before);
  EXPECT_EQ(Piel(w), QFileInfo(path).absoluteFilePath());
}

TEST_F(SkinTest, CancelledDialogChangesNothing) {
  TD& w = StartStill();
  const QByteArray ini = ReadIni();
  ui.pictureAnswer.clear();
  w.Cargarpiel1Click();
  EXPECT_EQ(ui.openPictureCalls, 1);
  EXPECT_EQ(w.BGI.Picture, w.Skin.Picture);
  EXPECT_EQ(ReadIni(), ini);
}

TEST_F(SkinTest, FileThatIsNotABitmapIsRefusedBeforeAnythingChanges) {
  const QString text = Path(QStringLiteral("notes.bmp"));
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("this is not a bitmap\n");
  f.close();
  const QString png = Path(QStringLiteral("picture.bmp"));
  ASSERT_TRUE(CoordinateSheet().save(png, "PNG"));
  const QString truncated = Path(QStringLiteral("truncated.bmp"));
  {
    QFile whole(Path(QStringLiteral("whole.bmp")));
    ASSERT_TRUE(CoordinateSheet().save(whole.fileName(), "BMP"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QFile cut(truncated);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.read(40));
  }

  TD& w = StartStill();
  w.Predeterminada1Click();
  const QByteArray ini = ReadIni();
  const QImage face = w.S.FaceBuffer;
  for (const QString& path : {text, png, truncated}) {
    SCOPED_TRACE(path.toStdString());
    ui.boxes.clear();
    ui.pictureAnswer = path;
    RunAsTheApplicationDoes([&] { w.Cargarpiel1Click(); });
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("El archivo no es un mapa de bits válido"));
    EXPECT_EQ(w.BGI.Picture, w.Skin.Picture);
    EXPECT_EQ(ReadIni(), ini);
    EXPECT_EQ(w.S.FaceBuffer, face);
  }
  // A file that cannot be opened says so, with its name.
  ui.boxes.clear();
  ui.pictureAnswer = Path(QStringLiteral("gone.bmp"));
  RunAsTheApplicationDoes([&] { w.Cargarpiel1Click(); });
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("No se puede abrir el archivo ")));
  EXPECT_TRUE(ui.boxes[0].text.endsWith(QStringLiteral("gone.bmp")));
  EXPECT_EQ(ReadIni(), ini);
}

TEST_F(SkinTest, FaceSizedSheetShowsItsFaceAndNothingElse) {
  const QImage sheet = CoordinateSheet(136, 58);
  const QString path = Path(QStringLiteral("face.bmp"));
  ASSERT_TRUE(sheet.save(path, "BMP"));
  TD& w = StartStill(136, 115);
  ui.pictureAnswer = path;
  w.Cargarpiel1Click();
  // Every overlay asked for at once: none lies inside the sheet.
  w.S.Volume = 100;
  w.S.LengthValue = 0;
  w.Loop1->setChecked(true);
  w.S.PressedElement = player::elPlay;
  w.S.MouseFaceX = 40;
  w.S.MouseFaceY = 10;
  w.S.DisplayText.clear();
  w.FormPaint();
  EXPECT_EQ(w.S.FaceBuffer, sheet);
  w.DelSkin->setChecked(true);
  w.S.LevelLeft = 128;
  w.PBPaint();
  EXPECT_TRUE(HoldsRegion(w.S.MeterBuffer, 0, 0, sheet, 3, 3, 19, 52));
}

TEST_F(SkinTest, SheetsOfAnySizeAndDepthAreDrawnClipped) {
  struct Case {
    const char* name;
    QImage image;
    int bits;  // as written to the file
  };
  QImage mono(40, 30, QImage::Format_Mono);
  mono.fill(0);
  for (int x = 0; x < 40; x += 2) mono.setPixel(x, 3, 1);
  QImage indexed = CoordinateSheet().convertToFormat(QImage::Format_Indexed8);
  QImage alpha(159, 96, QImage::Format_ARGB32);
  alpha.fill(qRgba(10, 200, 30, 40));
  QImage one(1, 1, QImage::Format_RGB32);
  one.fill(qRgb(1, 2, 3));
  const Case cases[] = {
      {"one.bmp", one, 24},
      {"mono.bmp", mono, 1},
      {"indexed.bmp", indexed, 8},
      {"alpha.bmp", alpha, 32},
      {"big.bmp", CoordinateSheet(4000, 4000), 24},
  };
  TD& w = StartStill(136, 115);
  w.S.Volume = 100;
  w.Loop1->setChecked(true);
  w.S.PressedElement = player::elNext;
  w.S.MouseFaceX = 130;
  w.S.MouseFaceY = 4;
  w.S.DisplayText = QStringLiteral("123x045");
  w.DelSkin->setChecked(true);
  w.S.LevelLeft = 128;
  w.S.LevelRight = 64;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Path(QString::fromLatin1(c.name));
    ASSERT_TRUE(c.bits == 32 ? SaveBmpWithAlpha(c.image, path) : c.image.save(path, "BMP"));
    ASSERT_EQ(BmpBitsPerPixel(path), c.bits);
    if (c.bits == 32) {
      ASSERT_TRUE(QImage(path).hasAlphaChannel());
    }
    ui.pictureAnswer = path;
    w.Cargarpiel1Click();
    EXPECT_TRUE(ui.boxes.empty());
    ASSERT_EQ(w.BGI.Picture.size(), c.image.size());
    EXPECT_EQ(w.BGI.Picture.format(), QImage::Format_RGB32);
    w.FormPaint();
    w.PBPaint();
    EXPECT_EQ(w.S.FaceBuffer.pixel(0, 0) & 0xFFFFFFu, c.image.pixel(0, 0) & 0xFFFFFFu);
    EXPECT_EQ(w.S.FaceBuffer.size(), QSize(136, 58));
    EXPECT_EQ(w.S.MeterBuffer.size(), QSize(19, 52));
  }
  // The big sheet's pixels right of and below the face are not used.
  EXPECT_TRUE(HoldsRegion(w.S.FaceBuffer, 0, 0, CoordinateSheet(4000, 4000), 0, 0, 25, 27));
}

TEST_F(SkinTest, ExportWritesTheBuiltInSheetWhateverIsActive) {
  const QString exported = Path(QStringLiteral("TAVRO_SKIN.BMP"));
  {
    QFile old(exported);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file, overwritten without asking");
  }
  TD& w = StartStill();
  w.BGI.Picture = CoordinateSheet();
  const QByteArray ini = ReadIni();
  w.Editarpielpredeterminada1Click();
  EXPECT_EQ(BmpBitsPerPixel(exported), 24);
  EXPECT_EQ(QImage(exported).convertToFormat(QImage::Format_RGB32), w.Skin.Picture);
  EXPECT_EQ(w.BGI.Picture, CoordinateSheet());
  EXPECT_EQ(ReadIni(), ini);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SkinTest, ExportedSheetLoadedBackGivesTheSameFace) {
  TD& w = StartStill(136, 115);
  w.S.Volume = 64;
  w.S.LengthValue = 40;
  w.S.PositionValue = 17;
  w.Loop1->setChecked(true);
  w.S.PressedElement = player::elPause;
  w.S.MouseFaceX = 60;
  w.S.MouseFaceY = 20;
  w.S.DisplayText = QStringLiteral("Cargando");
  w.DelSkin->setChecked(true);
  w.S.LevelLeft = 90;
  w.Predeterminada1Click();
  w.PBPaint();
  const QImage face = w.S.FaceBuffer;
  const QImage meter = w.S.MeterBuffer;

  w.Editarpielpredeterminada1Click();
  ui.pictureAnswer = Path(QStringLiteral("TAVRO_SKIN.BMP"));
  w.S.FaceBuffer.fill(Qt::black);
  w.Cargarpiel1Click();
  w.PBPaint();
  EXPECT_EQ(w.S.FaceBuffer, face);
  EXPECT_EQ(w.S.MeterBuffer, meter);
  EXPECT_EQ(Piel(w), Path(QStringLiteral("TAVRO_SKIN.BMP")));
}

TEST_F(SkinTest, ExportThatCannotBeWrittenSaysSoAndChangesNothing) {
  ASSERT_TRUE(QDir(AppDir()).mkdir(QStringLiteral("TAVRO_SKIN.BMP")));  // in the way
  TD& w = StartStill();
  const QByteArray ini = ReadIni();
  RunAsTheApplicationDoes([&] { w.Editarpielpredeterminada1Click(); });
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("No se puede escribir el archivo ")));
  EXPECT_TRUE(ui.boxes[0].text.endsWith(QStringLiteral("TAVRO_SKIN.BMP")));
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("TAVRO_SKIN.BMP"))).isDir());
  EXPECT_EQ(ReadIni(), ini);
  EXPECT_EQ(QDir(AppDir()).entryList(QDir::Files), QStringList{});  // no leftovers
}

TEST_F(SkinTest, SkinColoursToggleAndAreStored) {
  TD& w = StartStill();
  w.PBPaint();
  w.FormPaint();
  const QImage meter = w.S.MeterBuffer;
  const QImage face = w.S.FaceBuffer;
  w.S.LevelLeft = 128;   // would show at the next paint
  w.DelSkin->trigger();  // through the menu
  EXPECT_TRUE(w.DelSkin->isChecked());
  EXPECT_TRUE(ReadIni().contains("BarraPiel=1"));
  // No repaint is asked for.
  EXPECT_EQ(w.S.MeterBuffer, meter);
  EXPECT_EQ(w.S.FaceBuffer, face);
  w.DelSkinClick();
  EXPECT_FALSE(w.DelSkin->isChecked());
  EXPECT_TRUE(ReadIni().contains("BarraPiel=0"));
  EXPECT_FALSE(ReadIni().contains("BarraPiel=1"));
}

TEST_F(SkinTest, ActiveSheetIsCopiedToTheClipboard) {
  TD& w = StartStill();
  w.BGI.Picture = CoordinateSheet();
  QGuiApplication::clipboard()->clear();
  w.Copiarpiel1Click();
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), CoordinateSheet());
}

}  // namespace
}  // namespace tavro::testing
