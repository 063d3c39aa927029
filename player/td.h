// TD, the player's main window: the borderless, always-on-top face with its level strip,
// the popup menu, the refresh tick and the tray icon. The whole run-time state of the
// player is PlayerState, owned by the one instance D.
#pragma once

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <memory>

#include "util/settings.h"

class TDList;

namespace tavro::player {
class TrayIcon;
}

// An image component: a picture and the Enabled flag (the built-in skin's flag is the
// one-shot start flag of the first show).
struct SkinImage {
  QImage Picture;
  bool Enabled = false;
};

// All run-time variables of the player, in one place.
struct PlayerState {
  std::uint32_t MusicHandle = 0;   // loaded module, 0 when none
  std::uint32_t StreamHandle = 0;  // loaded stream, 0 when none
  std::int32_t DragAnchorX = 0;    // x of the left press in the level strip; 0: no drag
  std::int32_t DragAnchorY = 0;    // y of that press
  std::uint8_t LevelRight = 0;     // right peak 0..128
  std::uint8_t LevelLeft = 0;      // left peak 0..128
  QImage BrightBars;               // lit meter, 19 x 52
  QImage DarkBars;                 // unlit meter, 19 x 52
  QImage MeterBuffer;              // back buffer of the level strip
  QString TrackTitle = QStringLiteral("Tavro 2.1");
  std::unique_ptr<tavro::util::SettingsFile> Settings;
  std::uint16_t Volume = 0;         // channel volume 0..100
  QImage FaceBuffer;                // back buffer of the face, 136 x 58
  std::uint8_t FaceButton = 0;      // button of the last face press: 0 left, 1 right, 2 middle
  std::uint8_t PressedElement = 0;  // element under the last face press until the release
  std::int32_t PositionValue = 0;   // module: order; stream: units of 1000 bytes
  std::int32_t LengthValue = 0;     // same unit: orders, or units of 1000 bytes
  std::uint16_t MouseFaceX = 0;     // last mouse x over the face
  std::uint16_t MouseFaceY = 0;     // last mouse y over the face
  std::uint16_t MarqueeOffset = 0;  // start of the 9-character window into the padded title
  std::uint16_t MarqueeDelay = 0;   // ticks since the last scroll step
  QString DisplayText;              // at most 9 characters
  bool Stopped = false;             // the next Play restarts from the beginning
};

// Bytes per unit of PositionValue and LengthValue for streams.
constexpr std::uint16_t kBytesPerUnit = 1000;

// Settings keys: section, key.
namespace keys {
inline const QString kTavro = QStringLiteral("Tavro");
inline const QString kGui = QStringLiteral("GUI");
inline const QString kLastDir = QStringLiteral("LastDir");
inline const QString kLoop = QStringLiteral("Loop");
inline const QString kColor1 = QStringLiteral("Color1");
inline const QString kColor2 = QStringLiteral("Color2");
inline const QString kDark = QStringLiteral("Dark");
inline const QString kPiel = QStringLiteral("Piel");
inline const QString kBarraPiel = QStringLiteral("BarraPiel");
inline const QString kSinPiel = QStringLiteral("Sin Piel");
}  // namespace keys

// The level strip PB: paints and reports its mouse through D's handlers.
class MeterBox : public QWidget {
  Q_OBJECT
 public:
  explicit MeterBox(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};

// The open dialog's settings; the dialog itself is shown through the UI seam.
struct OpenDialog {
  QString InitialDir;
  QStringList Filters;
};

class TD : public QWidget {
  Q_OBJECT
 public:
  // `appDir` is the directory of the settings file and the exported skin (the
  // executable's own by default); `params` are the command-line parameters 1..N.
  explicit TD(const QString& appDir, const QStringList& params);
  ~TD() override;

  // Start-up, shutdown, errors.
  void FormCreate();
  void FormShow();
  void FormClose();
  void ShowError(const QString& msg);

  // Transport.
  void PlayBClick();
  void PauseBClick();
  void StopBClick();
  void N1Click();
  void N5Click();
  void Loop1Click();
  void LoadBClick();

  // Skin commands.
  void Predeterminada1Click();
  void Cargarpiel1Click();
  void DelSkinClick();
  void Editarpielpredeterminada1Click();
  void Copiarpiel1Click();

  // Meter colours.
  void FondoNeggr(QAction* sender);
  void ColordeAltonivel1Click();
  void ColordeBajonivel1Click();
  void Predeterminado1Click();

  // Drawing and the tick.
  void FormPaint();
  void PBPaint();
  void FastTTimer();

  // Face mouse (button: 0 left, 1 right, 2 middle).
  void FormMouseDown(std::uint8_t button, int x, int y);
  void FormMouseMove(int x, int y);
  void FormMouseUp(std::uint8_t button, int x, int y);
  void HeightToggle();

  // Tray, strip and window modes.
  void TrayClick();
  void TrayDblClick();
  void PBMouseDown(std::uint8_t button, int x, int y);
  void PBMouseUp(std::uint8_t button, int x, int y);
  void PBDblClick();
  void PlayList1Click();
  void Minimizar1Click();
  void Salir1Click();
  // Keeps the window on the primary screen when that screen changes size.
  void WatchScreen();
  void ScreenChanged();

  // The state and the components.
  PlayerState S;
  QString AppDir;
  QStringList Params;
  SkinImage Skin;  // the built-in sheet
  SkinImage BGI;   // the active sheet
  QWidget* Panel2 = nullptr;
  MeterBox* PB = nullptr;
  QTimer FastT;
  tavro::player::TrayIcon* Tray = nullptr;
  OpenDialog OpenD;
  // FaceBuffer and MeterBuffer as the window last received them: a paint sends only what
  // changed since.
  QImage ShownFace;
  QImage ShownMeter;

  // The popup menu and its items, named as the items of the menu.
  QMenu* TrayMenu = nullptr;
  QAction* Play1 = nullptr;
  QAction* Pausa1 = nullptr;
  QAction* Parar1 = nullptr;
  QAction* N1 = nullptr;
  QAction* N5 = nullptr;
  QAction* Loop1 = nullptr;
  QAction* N2 = nullptr;
  QAction* Cargar1 = nullptr;
  QAction* PlayList1 = nullptr;
  QMenu* Configuracin1 = nullptr;
  QAction* N3 = nullptr;
  QAction* Minimizar1 = nullptr;
  QAction* Salir1 = nullptr;
  QAction* ColordeAltonivel1 = nullptr;
  QAction* ColordeBajonivel1 = nullptr;
  QMenu* Fondo1 = nullptr;
  QAction* N701 = nullptr;
  QAction* N601 = nullptr;
  QAction* N501 = nullptr;
  QAction* N401 = nullptr;
  QAction* N301 = nullptr;
  QAction* N201 = nullptr;
  QAction* N101 = nullptr;
  QAction* Negro1 = nullptr;
  QAction* Predeterminado1 = nullptr;
  QAction* N4 = nullptr;
  QAction* DelSkin = nullptr;
  QAction* Predeterminada1 = nullptr;
  QAction* Cargarpiel1 = nullptr;
  QAction* N6 = nullptr;
  QAction* Editarpielpredeterminada1 = nullptr;
  QAction* Copiarpiel1 = nullptr;

  // True once FormClose has released everything.
  bool Closed = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void BuildMenu();
};

// The one main window.
extern TD* D;

// Loads a file as the one track and plays it.
void LoadTrack(const QString& fileName);
// Rebuilds BrightBars and DarkBars from the settings.
void BuildLevelBars();
// The decimal text of `value`, padded with leading zeros to at least 3 characters.
QString PadNumber3(int value);
// The built-in skin sheet, 159 x 96, RGB32.
QImage BuiltInSkin();
// Reads a bitmap file as an RGB32 sheet; throws std::runtime_error with the loader's
// message when the file cannot be read or is not a bitmap.
QImage LoadBitmapFile(const QString& path);
// What the application's default exception handler does with an exception that left a
// handler: one modal box with its message, captioned with the application title.
void ShowExceptionBox(const QString& message);
// Runs a handler that Qt calls (a menu item, a widget event, a signal) and shows what it
// throws through ShowExceptionBox. Qt's Gui and Widgets libraries are built without
// exception support: an exception unwinding through them would skip their clean-up (the
// guards of a menu's activation, of an event's delivery), so none may leave a handler.
template <typename Handler>
void RunHandler(Handler&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowExceptionBox(QString::fromUtf8(e.what()));
  } catch (...) {
    ShowExceptionBox(QStringLiteral("Error desconocido"));
  }
}
