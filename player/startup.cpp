// Start-up, shutdown and the one error box: what the main window does when it is
// created, first shown and closed.
#include <QAbstractEventDispatcher>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QToolTip>
#include <stdexcept>

#include "audio/layer.h"
#include "player/exception_box.h"
#include "player/logic/face_layout.h"
#include "player/logic/face_scale.h"
#include "player/main_window.h"
#include "player/output_opening.h"
#include "player/popup_menu.h"
#include "player/settings_keys.h"
#include "player/skin_sheets.h"
#include "player/tray.h"
#include "player/ui_seam.h"
#include "util/file_names.h"
#include "util/folder_order.h"

namespace tavro::player {

namespace util = tavro::util;

namespace {

constexpr int kTaskbarRoom = 28;

}  // namespace

void MainWindow::initialize() {
  settings_.open();
  buildMeterImages();
  view_.start();
  menu_->setChecked(PopupMenu::Item::Loop, settings_.file()->readBool(keys::kTavro, keys::kLoop, false));
  // How modules sound, before the first one loads (the layer keeps it across its start).
  useModuleSound(readModuleSound(*settings_.file()));
  holdBackSessionBus();
  if (BASS_GetVersion() != AUDIO_VERSION_WORD) {
    showAudioError(QStringLiteral("Error al cargar BASS"));
    ui().endProcess(1);
  }
}

void MainWindow::firstShow() {
  if (!session_.beginFirstShow()) return;

  // Sized and docked before anything can open a box, so that every box of the start-up
  // opens beside the docked window rather than where the window was created; docked
  // from the screen's device pixels, so that on a fractional desktop scale the face
  // meets the screen's right edge exactly.
  applyFaceScale();
  const QSize screen = screenDevicePixels();
  placeFace({layout::kCompactWidth, layout::kFaceHeight},
            {screen.width(), screen.height() - tavro::player::toDevice(kTaskbarRoom, devicePixelRatioF())},
            shownBlock());
  watchScreen();

  // The output, opened ahead when the program entry started it, else here.
  OutputOpening* const opening = session_.outputOpening();
  const std::optional<OutputOpening::Outcome> ahead = opening != nullptr ? opening->take() : std::nullopt;
  if (ahead.has_value()) {
    if (!ahead->opened) showAudioError(QStringLiteral("Error en BASS_Init"), ahead->errorCode);
  } else if (!BASS_Init(-1, kOutputRate, 0, reinterpret_cast<void*>(winId()))) {
    showAudioError(QStringLiteral("Error en BASS_Init"));
  }
  BASS_Start();

  settings_.tellStatus();

  QPalette tips = QToolTip::palette();
  tips.setColor(QPalette::ToolTipBase, Qt::white);
  QToolTip::setPalette(tips);

  const QString piel = settings_.file()->readString(keys::kGui, keys::kPiel, keys::kSinPiel);
  if (piel == keys::kSinPiel) {
    skin_.useBuiltIn();
  } else if (QFileInfo(piel).isFile()) {
    try {
      skin_.load(piel);
    } catch (const std::exception& e) {
      // A saved skin that no longer reads as a bitmap: say so and carry on with the
      // built-in sheet, so that the rest of the start-up still happens.
      showExceptionBox(QString::fromUtf8(e.what()));
      skin_.useBuiltIn();
    }
  } else {
    skin_.useBuiltIn();
    // A refused write-back is said as any refused write is, and the start-up goes on:
    // the meter setting and the refresh tick still follow.
    runHandler([this] { settings_.file()->writeString(keys::kGui, keys::kPiel, keys::kSinPiel); });
  }
  menu_->setChecked(PopupMenu::Item::SkinColors,
                    settings_.file()->readBool(keys::kGui, keys::kBarraPiel, false));
  // The window is mapped after this event: it shows the face and the unlit meter from
  // the first frame on, not the blank buffer and the lit bars until the first tick.
  paintMeter();
  composeFace();

  // The command line's file comes last but for the tick: whatever the load meets, the
  // window is already sized, docked and skinned.
  runHandler([this] { playFiles(util::filesOnCommandLine(session_.commandLine(), util::isExistingFile)); });
  // A track read ahead that the load did not take (its file went in between).
  if (opening != nullptr) opening->releaseTrack();

  // Shown before the window is mapped, so that it is there from the first frame on.
  strip_->panel()->show();
  tick_.start();
}

// Two parts of the window ask the session bus the first time they come to life: the tray
// icon (whether the desktop hosts icons on the bus) and the first widget shown inside the
// window (Qt's accessibility bridge). With no bus running that spawns a helper that fails,
// and with one it is a round trip each: the first sound of the command line's track waits
// for neither. The level strip is shown at the end of the first show, after the load; the
// tray icon is activated the first time an event loop waits for events: when the start-up
// is over, or when one of its boxes waits for the user (the icon is there with the box, as
// it would be with the icon made at once).
void MainWindow::holdBackSessionBus() {
  strip_->panel()->hide();
  TrayIcon* const tray = &companions_->tray();
  QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
  if (loop == nullptr) {
    tray->setActive(true);
    return;
  }
  connect(
      loop, &QAbstractEventDispatcher::aboutToBlock, tray, [tray] { tray->setActive(true); },
      Qt::SingleShotConnection);
}

void MainWindow::shutDown() {
  if (!session_.beginShutdown()) return;
  tick_.stop();
  BASS_Stop();
  playback_.release();
  BASS_Free();
  view_.release();
  settings_.release();
}

void MainWindow::showAudioError(const QString& msg, std::optional<int> code) {
  const QString caption = QStringLiteral("Error Nº") + QString::number(code.value_or(BASS_ErrorGetCode()));
  ui().errorBox(this, caption, msg);
}

}  // namespace tavro::player
