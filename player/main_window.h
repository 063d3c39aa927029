// MainWindow, the player's main window: the borderless, always-on-top face with its level strip,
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
#include <array>
#include <cstdint>
#include <exception>
#include <memory>

#include "player/face_elements.h"
#include "util/settings.h"

class PlaylistBrowser;

namespace tavro::player {
class TrayIcon;
}

// An image component: a picture and the Enabled flag (the built-in skin's flag is the
// one-shot start flag of the first show).
struct SkinSheet {
  QImage picture;
  bool enabled = false;
};

// All run-time variables of the player, in one place.
struct PlayerState {
  std::uint32_t musicHandle = 0;   // loaded module, 0 when none
  std::uint32_t streamHandle = 0;  // loaded stream, 0 when none
  std::int32_t dragAnchorX = 0;    // x of the left press in the level strip; 0: no drag
  std::int32_t dragAnchorY = 0;    // y of that press
  std::uint8_t levelRight = 0;     // right peak 0..128
  std::uint8_t levelLeft = 0;      // left peak 0..128
  QImage litMeter;                 // lit meter, 19 x 52
  QImage unlitMeter;               // unlit meter, 19 x 52
  QImage meterBuffer;              // back buffer of the level strip
  QString trackTitle = QStringLiteral("Tavro 2.1");
  std::unique_ptr<tavro::util::SettingsFile> settings;
  std::uint16_t volume = 0;                 // channel volume 0..100
  QImage faceBuffer;                        // back buffer of the face, 136 x 58
  std::uint8_t faceButton = 0;              // button of the last face press: 0 left, 1 right, 2 middle
  tavro::player::Element pressedElement{};  // element under the last face press until the release
  std::int32_t position = 0;                // module: order; stream: units of 1000 bytes
  std::int32_t length = 0;                  // same unit: orders, or units of 1000 bytes
  std::uint16_t mouseX = 0;                 // last mouse x over the face
  std::uint16_t mouseY = 0;                 // last mouse y over the face
  std::uint16_t marqueeOffset = 0;          // start of the 9-character window into the padded title
  std::uint16_t marqueeDelay = 0;           // ticks since the last scroll step
  QString displayText;                      // at most 9 characters
  bool stopped = false;                     // the next Play restarts from the beginning
};

// Bytes per unit of position and length for streams.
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
class LevelStrip : public QWidget {
  Q_OBJECT
 public:
  explicit LevelStrip(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};

// The open dialog's settings; the dialog itself is shown through the UI seam.
struct OpenDialog {
  QString initialDir;
  QStringList filters;
};

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  // `dir` is the directory of the settings file and the exported skin (the
  // executable's own by default); `commandLine` holds the command-line parameters 1..N.
  explicit MainWindow(const QString& dir, const QStringList& commandLine);
  ~MainWindow() override;

  // Start-up, shutdown, errors.
  void initialize();
  void firstShow();
  void shutDown();
  void showAudioError(const QString& msg);

  // Transport.
  void play();
  void pause();
  void stop();
  void next();
  void previous();
  void toggleLoop();
  void chooseTrack();

  // Skin commands.
  void useBuiltInSkin();
  void loadSkin();
  void toggleSkinColors();
  void exportBuiltInSkin();
  void copySkin();

  // Meter colours.
  void setUnlitBrightness(const QAction* item);
  void pickHighColor();
  void pickLowColor();
  void restoreDefaultColors();

  // Drawing and the tick.
  void composeFace();
  void paintMeter();
  void onTick();

  // Face mouse (button: 0 left, 1 right, 2 middle).
  void facePressed(std::uint8_t button, int x, int y);
  void faceMoved(int x, int y);
  void faceReleased(std::uint8_t button, int x, int y);
  void toggleHeight();

  // tray, strip and window modes.
  void toggleShown();
  void playOrPause();
  void stripPressed(std::uint8_t button, int x, int y);
  void stripReleased(std::uint8_t button, int x, int y);
  void toggleWidth();
  void togglePlaylist();
  void minimize();
  void quit();
  // Keeps the window on the primary screen when that screen changes size.
  void watchScreen();
  void keepOnScreen();

  // The state and the components.
  PlayerState state;
  QString appDir;
  QStringList params;
  SkinSheet builtInSheet;  // the built-in sheet
  SkinSheet activeSheet;   // the active sheet
  QWidget* meterPanel = nullptr;
  LevelStrip* levelStrip = nullptr;
  QTimer tickTimer;
  tavro::player::TrayIcon* tray = nullptr;
  OpenDialog openDialog;
  // faceBuffer and meterBuffer as the window last received them: a paint sends only what
  // changed since.
  QImage shownFace;
  QImage shownMeter;

  // The popup menu and its items, named as the items of the menu.
  QMenu* popupMenu = nullptr;
  QAction* playAction = nullptr;
  QAction* pauseAction = nullptr;
  QAction* stopAction = nullptr;
  QAction* nextAction = nullptr;
  QAction* previousAction = nullptr;
  QAction* loopAction = nullptr;
  QAction* loadAction = nullptr;
  QAction* playListAction = nullptr;
  QMenu* settingsMenu = nullptr;
  QAction* minimizeAction = nullptr;
  QAction* quitAction = nullptr;
  QAction* highColorAction = nullptr;
  QAction* lowColorAction = nullptr;
  QMenu* backgroundMenu = nullptr;
  // The "Fondo" items, 70% down to "Negro"; each holds its percentage as its data.
  std::array<QAction*, 8> backgroundActions{};
  // The "Fondo" item of `percent` (70, 60, ... 10, 0 for "Negro"); nullptr for another value.
  QAction* backgroundAction(int percent) const;
  QAction* defaultColorsAction = nullptr;
  QAction* skinColorsAction = nullptr;
  QAction* defaultSkinAction = nullptr;
  QAction* loadSkinAction = nullptr;
  QAction* exportSkinAction = nullptr;
  QAction* copySkinAction = nullptr;

  // True once shutDown has released everything.
  bool closed = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void buildMenu();
};

// The one main window.
extern MainWindow* D;

// Loads a file as the one track and plays it.
void loadTrack(const QString& fileName);
// Rebuilds litMeter and unlitMeter from the settings.
void buildMeterImages();
// The decimal text of `value`, padded with leading zeros to at least 3 characters.
QString zeroPadded3(int value);
// The built-in skin sheet, 159 x 96, RGB32.
QImage builtInSkinSheet();
// Reads a bitmap file as an RGB32 sheet; throws std::runtime_error with the loader's
// message when the file cannot be read or is not a bitmap.
QImage loadBitmapFile(const QString& path);
// What the application's default exception handler does with an exception that left a
// handler: one modal box with its message, captioned with the application title.
void showExceptionBox(const QString& message);
// Runs a handler that Qt calls (a menu item, a widget event, a signal) and shows what it
// throws through showExceptionBox. Qt's Gui and Widgets libraries are built without
// exception support: an exception unwinding through them would skip their clean-up (the
// guards of a menu's activation, of an event's delivery), so none may leave a handler.
template <typename Handler>
void runHandler(Handler&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    showExceptionBox(QString::fromUtf8(e.what()));
  } catch (...) {
    showExceptionBox(QStringLiteral("Error desconocido"));
  }
}
