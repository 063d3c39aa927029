// The skin commands on the real window: the built-in sheet, loading a sheet of any size
// and depth, refusing a file that is not a bitmap, the meter's colour source, the
// export of the built-in sheet and the copy to the clipboard.
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <stdexcept>

#include "player/exception_box.h"
#include "player/logic/face_elements.h"
#include "player/skin_sheets.h"
#include "tests/player/face_test.h"

namespace tavro::testing {
namespace {

using SkinTest = FaceTest;

// Runs the skin commands on a live window, usually with its refresh tick stopped so that a command
// or the test decides when to paint. A test typically writes a sheet to disk, puts the path in
// ui.pictureAnswer as the dialog's answer, calls the command, then compares the active sheet, the
// back buffers and the settings file. Sheets from CoordinateSheet turn a wrong source pixel into a
// readable wrong coordinate. Error boxes collect in ui.boxes, so it is cleared before a further
// box is counted.
QString Piel(MainWindow& w) {
  return inside(w).settings().file()->readString(QStringLiteral("GUI"), QStringLiteral("Piel"), QString());
}

// The bits per pixel of a BMP file's header.
int BmpBitsPerPixel(const QString& path) {
  QFile f(path);
  // A file that cannot be read gives -1, as does a short or unmarked one below, and -1 matches no
  // expected depth.
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray head = f.read(30);
  if (head.size() < 30 || !head.startsWith("BM")) return -1;
  // The depth is a little-endian 16-bit field at offset 28, so bytes 0x18 0x00 give 24. The casts
  // keep a byte of 0x80 or more from being sign-extended where char is signed.
  return static_cast<unsigned char>(head[28]) | static_cast<unsigned char>(head[29]) << 8;
}

// Writes `image` as a 32-bit bitmap with an alpha channel (a version 4 header with
// bit-field masks), which Qt's own writer does not produce.
bool SaveBmpWithAlpha(const QImage& source, const QString& path) {
  // In this format a pixel holds alpha, red, green and blue from the top byte down, the layout the
  // masks below describe, so its value can be written without rearranging.
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  const int w = image.width(), h = image.height();
  QByteArray out;
  const auto put16 = [&](int v) { out.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF)); };
  const auto put32 = [&](quint32 v) {
    put16(int(v & 0xFFFF));
    put16(int(v >> 16));
  };
  // The pixels start at byte 14 + 108 = 122. At four bytes a pixel the rows need no padding: 159 x
  // 96 takes 61056 bytes, 61178 with the headers.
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
  // These 48 zero bytes complete the 108, after 40 of basic fields, 16 of masks and 4 of colour
  // space.
  for (int i = 0; i < 12; ++i) put32(0);  // end points and gamma
  // A positive height promises the bottom row first; counting y upwards would give a flipped
  // picture.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) put32(image.pixel(x, y));
  }
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

// What the application's default handler does with an exception leaving a command.
template <typename Command>
void RunAsTheApplicationDoes(Command command) {
  // The box ends up in ui.boxes, so a test can go on after a command that throws. An exception not
  // derived from std::exception still gets out.
  try {
    command();
  } catch (const std::exception& e) {
    player::showExceptionBox(QString::fromUtf8(e.what()));
  }
}

TEST_F(SkinTest, DefaultSkinIsChosenAgain) {
  MainWindow& w = StartStill();
  // Starts from another sheet, since with the built-in one already active the check on the active
  // sheet would prove nothing.
  inside(w).skin().active() = CoordinateSheet();
  w.useBuiltInSkin();
  EXPECT_EQ(Piel(w), QStringLiteral("Sin Piel"));
  EXPECT_EQ(inside(w).skin().active(), inside(w).skin().builtIn());
  // Painted at once.
  EXPECT_TRUE(ShowsBackground(inside(w).view().faceBuffer(), 0, 0, 136, 39, inside(w).skin().builtIn()));
}

TEST_F(SkinTest, LoadedSheetIsShownAndRemembered) {
  const QImage sheet = CoordinateSheet();
  const QString path = Path(QStringLiteral("my skin.bmp"));
  ASSERT_TRUE(sheet.save(path, "BMP"));
  {
    MainWindow& w = StartStill();
    ui.pictureAnswer = path;
    w.loadSkin();
    EXPECT_EQ(ui.openPictureCalls, 1);
    EXPECT_EQ(inside(w).skin().active(), sheet);
    EXPECT_EQ(Piel(w), path);
    EXPECT_TRUE(ShowsBackground(inside(w).view().faceBuffer(), 0, 0, 136, 39, sheet));
  }
  // The first window must be gone before the second starts, which then knows the sheet only from
  // the stored path. The block above keeps w from being used after this.
  d.reset();
  MainWindow& again = Start();
  EXPECT_EQ(inside(again).skin().active(), sheet);
}

TEST_F(SkinTest, RelativeChoiceIsStoredAsAFullPath) {
  const QString path = Path(QStringLiteral("skin.bmp"));
  ASSERT_TRUE(CoordinateSheet().save(path, "BMP"));
  MainWindow& w = StartStill();
  const QString before = QDir::currentPath();
  // The bare name below is found only from this folder. The current directory belongs to the whole
  // process, so it is put back before the check.
  QDir::setCurrent(AppDir());
  ui.pictureAnswer = QStringLiteral("skin.bmp");
  w.loadSkin();
  QDir::setCurrent(before);
  EXPECT_EQ(Piel(w), QFileInfo(path).absoluteFilePath());
}

TEST_F(SkinTest, CancelledDialogChangesNothing) {
  MainWindow& w = StartStill();
  const QByteArray ini = ReadIni();
  ui.pictureAnswer.clear();
  w.loadSkin();
  EXPECT_EQ(ui.openPictureCalls, 1);
  EXPECT_EQ(inside(w).skin().active(), inside(w).skin().builtIn());
  EXPECT_EQ(ReadIni(), ini);
}

TEST_F(SkinTest, FileThatIsNotABitmapIsRefusedBeforeAnythingChanges) {
  const QString text = Path(QStringLiteral("notes.bmp"));
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("this is not a bitmap\n");
  f.close();
  const QString png = Path(QStringLiteral("picture.bmp"));
  // The explicit format wins over the extension: this is a sound picture that Qt could decode,
  // refused because it is not a bitmap.
  ASSERT_TRUE(CoordinateSheet().save(png, "PNG"));
  const QString truncated = Path(QStringLiteral("truncated.bmp"));
  {
    QFile whole(Path(QStringLiteral("whole.bmp")));
    ASSERT_TRUE(CoordinateSheet().save(whole.fileName(), "BMP"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QFile cut(truncated);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Forty bytes hold the 14-byte file header and 26 bytes of the next one, so the file has its
    // BM mark but breaks off inside the headers. Leaving the block closes it before it is loaded.
    cut.write(whole.read(40));
  }

  MainWindow& w = StartStill();
  w.useBuiltInSkin();
  const QByteArray ini = ReadIni();
  // QImage shares its pixels until one side writes, so this copy keeps the old face even if the
  // window paints again.
  const QImage face = inside(w).view().faceBuffer();
  for (const QString& path : {text, png, truncated}) {
    SCOPED_TRACE(path.toStdString());
    ui.boxes.clear();
    ui.pictureAnswer = path;
    RunAsTheApplicationDoes([&] { w.loadSkin(); });
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("El archivo no es un mapa de bits válido"));
    EXPECT_EQ(inside(w).skin().active(), inside(w).skin().builtIn());
    EXPECT_EQ(ReadIni(), ini);
    EXPECT_EQ(inside(w).view().faceBuffer(), face);
  }
  // A file that cannot be opened says so, with its name.
  ui.boxes.clear();
  ui.pictureAnswer = Path(QStringLiteral("gone.bmp"));
  RunAsTheApplicationDoes([&] { w.loadSkin(); });
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("No se puede abrir el archivo ")));
  EXPECT_TRUE(ui.boxes[0].text.endsWith(QStringLiteral("gone.bmp")));
  EXPECT_EQ(ReadIni(), ini);
}

TEST_F(SkinTest, FaceSizedSheetShowsItsFaceAndNothingElse) {
  const QImage sheet = CoordinateSheet(136, 58);
  const QString path = Path(QStringLiteral("face.bmp"));
  ASSERT_TRUE(sheet.save(path, "BMP"));
  MainWindow& w = StartStill(136, 115);
  ui.pictureAnswer = path;
  w.loadSkin();
  // Every overlay asked for at once: none lies inside the sheet.
  inside(w).playback().volume() = 100;
  inside(w).playback().length() = 0;
  inside(w).loopAction()->setChecked(true);
  inside(w).mouse().pressed() = player::Element::Play;
  inside(w).mouse().x() = 40;
  inside(w).mouse().y() = 10;
  inside(w).display().text().clear();
  inside(w).composeFace();
  EXPECT_EQ(inside(w).view().faceBuffer(), sheet);
  inside(w).skinColorsAction()->setChecked(true);
  inside(w).stripPanel().levels().left = 128;
  inside(w).paintMeter();
  // The strip's place on the face starts at (3, 3) and is 19 x 52, inside 136 x 58. The lit
  // colours have no source in this sheet, so the face's own pixels remain.
  EXPECT_TRUE(HoldsRegion(inside(w).view().meterBuffer(), 0, 0, sheet, 3, 3, 19, 52));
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
  // Alpha 40 is mostly transparent. Blending would change the colour, while the check on pixel (0,
  // 0) expects 10, 200, 30 as they are.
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
  MainWindow& w = StartStill(136, 115);
  inside(w).playback().volume() = 100;
  inside(w).loopAction()->setChecked(true);
  inside(w).mouse().pressed() = player::Element::Next;
  inside(w).mouse().x() = 130;
  inside(w).mouse().y() = 4;
  inside(w).display().text() = QStringLiteral("123x045");
  inside(w).skinColorsAction()->setChecked(true);
  inside(w).stripPanel().levels().left = 128;
  inside(w).stripPanel().levels().right = 64;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Path(QString::fromLatin1(c.name));
    ASSERT_TRUE(c.bits == 32 ? SaveBmpWithAlpha(c.image, path) : c.image.save(path, "BMP"));
    // Confirms that the file really has the depth of its case; a writer choosing another one would
    // leave that depth untested.
    ASSERT_EQ(BmpBitsPerPixel(path), c.bits);
    if (c.bits == 32) {
      ASSERT_TRUE(QImage(path).hasAlphaChannel());
    }
    ui.pictureAnswer = path;
    w.loadSkin();
    EXPECT_TRUE(ui.boxes.empty());
    ASSERT_EQ(inside(w).skin().active().size(), c.image.size());
    // Whatever the file's depth, the active sheet is RGB32. Images of different formats compare
    // unequal, so the whole-sheet comparisons in these tests depend on it.
    EXPECT_EQ(inside(w).skin().active().format(), QImage::Format_RGB32);
    inside(w).composeFace();
    inside(w).paintMeter();
    EXPECT_EQ(inside(w).view().faceBuffer().pixel(0, 0) & 0xFFFFFFu, c.image.pixel(0, 0) & 0xFFFFFFu);
    EXPECT_EQ(inside(w).view().faceBuffer().size(), QSize(136, 58));
    EXPECT_EQ(inside(w).view().meterBuffer().size(), QSize(19, 52));
  }
  // The big sheet's pixels right of and below the face are not used.
  EXPECT_TRUE(HoldsRegion(inside(w).view().faceBuffer(), 0, 0, CoordinateSheet(4000, 4000), 0, 0, 25, 27));
}

TEST_F(SkinTest, ExportWritesTheBuiltInSheetWhateverIsActive) {
  const QString exported = Path(QStringLiteral("TAVRO_SKIN.BMP"));
  {
    QFile old(exported);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file, overwritten without asking");
  }
  MainWindow& w = StartStill();
  inside(w).skin().active() = CoordinateSheet();
  const QByteArray ini = ReadIni();
  w.exportBuiltInSkin();
  EXPECT_EQ(BmpBitsPerPixel(exported), 24);
  // Equality includes the format, so the image read back is brought to RGB32 first.
  EXPECT_EQ(QImage(exported).convertToFormat(QImage::Format_RGB32), inside(w).skin().builtIn());
  EXPECT_EQ(inside(w).skin().active(), CoordinateSheet());
  EXPECT_EQ(ReadIni(), ini);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SkinTest, ExportedSheetLoadedBackGivesTheSameFace) {
  MainWindow& w = StartStill(136, 115);
  // A busy state, with volume, position, pressed button, text and level, draws from many parts of
  // the sheet, so that a pixel changed by the export can show.
  inside(w).playback().volume() = 64;
  inside(w).playback().length() = 40;
  inside(w).playback().position() = 17;
  inside(w).loopAction()->setChecked(true);
  inside(w).mouse().pressed() = player::Element::Pause;
  inside(w).mouse().x() = 60;
  inside(w).mouse().y() = 20;
  inside(w).display().text() = QStringLiteral("Cargando");
  inside(w).skinColorsAction()->setChecked(true);
  inside(w).stripPanel().levels().left = 90;
  w.useBuiltInSkin();
  inside(w).paintMeter();
  const QImage face = inside(w).view().faceBuffer();
  const QImage meter = inside(w).view().meterBuffer();

  w.exportBuiltInSkin();
  ui.pictureAnswer = Path(QStringLiteral("TAVRO_SKIN.BMP"));
  // Blackening the face makes the comparison depend on loadSkin painting it; otherwise the old
  // pixels would pass.
  inside(w).view().faceBuffer().fill(Qt::black);
  w.loadSkin();
  inside(w).paintMeter();
  EXPECT_EQ(inside(w).view().faceBuffer(), face);
  EXPECT_EQ(inside(w).view().meterBuffer(), meter);
  EXPECT_EQ(Piel(w), Path(QStringLiteral("TAVRO_SKIN.BMP")));
}

TEST_F(SkinTest, ExportThatCannotBeWrittenSaysSoAndChangesNothing) {
  // A folder of that name makes opening the file for writing fail, whatever rights the user has.
  ASSERT_TRUE(QDir(AppDir()).mkdir(QStringLiteral("TAVRO_SKIN.BMP")));  // in the way
  MainWindow& w = StartStill();
  const QByteArray ini = ReadIni();
  RunAsTheApplicationDoes([&] { w.exportBuiltInSkin(); });
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("No se puede escribir el archivo ")));
  EXPECT_TRUE(ui.boxes[0].text.endsWith(QStringLiteral("TAVRO_SKIN.BMP")));
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("TAVRO_SKIN.BMP"))).isDir());
  EXPECT_EQ(ReadIni(), ini);
  EXPECT_EQ(QDir(AppDir()).entryList(QDir::Files), QStringList{});  // no leftovers
}

// In the user's configuration folder, not made yet (a system install's first run): the
// start makes nothing, the export makes the folder, private to the user, and writes there.
TEST_F(SkinTest, ExportMakesTheUsersSettingsFolder) {
  // Two levels are absent, config and tavro inside it, so the export has to make the parent as
  // well.
  const QString folder = Path(QStringLiteral("config/tavro"));
  d = std::make_unique<MainWindow>(folder, QStringList{});
  d->show();
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("config"))));
  d->exportBuiltInSkin();
  EXPECT_EQ(QImage(folder + QStringLiteral("/TAVRO_SKIN.BMP")).convertToFormat(QImage::Format_RGB32),
            inside(*d).skin().builtIn());
  // The masked bits must all be clear: 0700 passes, while 0755 would leave the two read bits.
  EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup),
            QFile::Permissions());
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SkinTest, SkinColoursToggleAndAreStored) {
  MainWindow& w = StartStill();
  inside(w).paintMeter();
  inside(w).composeFace();
  const QImage meter = inside(w).view().meterBuffer();
  const QImage face = inside(w).view().faceBuffer();
  inside(w).stripPanel().levels().left = 128;  // would show at the next paint
  inside(w).skinColorsAction()->trigger();     // through the menu
  EXPECT_TRUE(inside(w).skinColorsAction()->isChecked());
  EXPECT_TRUE(ReadIni().contains("BarraPiel=1"));
  // No repaint is asked for.
  EXPECT_EQ(inside(w).view().meterBuffer(), meter);
  EXPECT_EQ(inside(w).view().faceBuffer(), face);
  w.toggleSkinColors();
  EXPECT_FALSE(inside(w).skinColorsAction()->isChecked());
  EXPECT_TRUE(ReadIni().contains("BarraPiel=0"));
  // The old value must be replaced; a second line added for the key would leave the 1 in the file.
  EXPECT_FALSE(ReadIni().contains("BarraPiel=1"));
}

TEST_F(SkinTest, ActiveSheetIsCopiedToTheClipboard) {
  MainWindow& w = StartStill();
  inside(w).skin().active() = CoordinateSheet();
  // Emptied first, so that an image left from before cannot pass for the copy.
  QGuiApplication::clipboard()->clear();
  w.copySkin();
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), CoordinateSheet());
}

}  // namespace
}  // namespace tavro::testing
