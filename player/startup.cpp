// Start-up, shutdown and the one error box: what the main window does when it is
// created, first shown and closed.
#include <QAbstractEventDispatcher>
#include <QDir>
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
#include "util/formats.h"
#include "util/paths.h"
#include "util/settings.h"

namespace tavro::player {

namespace util = tavro::util;

namespace {

constexpr int kTaskbarRoom = 28;

// The patterns of the "Música" filter: the formats the player was made for and its
// playlists first, as the filter always listed them, then every other playable format.
QString musicPatterns() {
  QStringList patterns = util::playableWildcards(true);
  patterns << QStringLiteral("*.plx") << util::playlistWildcards();
  for (const QString& pattern : util::playableWildcards()) {
    if (!patterns.contains(pattern)) patterns << pattern;
  }
  return patterns.join(u';');
}

// The patterns of the "Modulos musicales" filter: the module formats its caption names.
QString originalModulePatterns() {
  QStringList patterns;
  const QStringList originals = util::playableWildcards(true);
  for (const QString& pattern : util::playableWildcards(util::FormatKind::Module)) {
    if (originals.contains(pattern)) patterns << pattern;
  }
  return patterns.join(u';');
}

}  // namespace

void MainWindow::initialize() {
  const QString iniPath = util::withTrailingSeparator(appDir, util::kNativeSep) + QStringLiteral("Tavro.INI");
  state.settings = std::make_unique<util::SettingsFile>(iniPath);
  // The user's configuration folder is made by the first write, not by a start.
  state.settings->makeFolderOnWrite();
  openDialog.initialDir = state.settings->readString(keys::kTavro, keys::kLastDir, QStringLiteral("."));
  openDialog.startFolder = tavro::util::workingFolder();
  openDialog.filters = {
      QStringLiteral("Música|") + musicPatterns(),
      QStringLiteral("Modulos musicales (mo3/xm/mod/s3m/it/mtm)|") + originalModulePatterns(),
      QStringLiteral("Wave (wav)|*.wav"),
      QStringLiteral("Mpeg Layer I,II y III|*.mp1;*.mp2;*.mp3"),
      QStringLiteral("Listas|*.plx;") + util::playlistWildcards().join(u';'),
      QStringLiteral("Todo|*"),
  };
  state.dragAnchorX = 0;
  state.dragAnchorY = 0;
  buildMeterImages();
  view_.start();
  menu_->setChecked(PopupMenu::Item::Loop, state.settings->readBool(keys::kTavro, keys::kLoop, false));
  // How modules sound, before the first one loads (the layer keeps it across its start).
  moduleSound_ = readModuleSound(*state.settings);
  useModuleSound();
  holdBackSessionBus();
  if (BASS_GetVersion() != AUDIO_VERSION_WORD) {
    showAudioError(QStringLiteral("Error al cargar BASS"));
    ui().endProcess(1);
  }
}

void MainWindow::firstShow() {
  if (builtInSheet.enabled) return;
  builtInSheet.enabled = true;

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
  const std::optional<OutputOpening::Outcome> ahead =
      outputOpening != nullptr ? outputOpening->take() : std::nullopt;
  if (ahead.has_value()) {
    if (!ahead->opened) showAudioError(QStringLiteral("Error en BASS_Init"), ahead->errorCode);
  } else if (!BASS_Init(-1, kOutputRate, 0, reinterpret_cast<void*>(winId()))) {
    showAudioError(QStringLiteral("Error en BASS_Init"));
  }
  BASS_Start();

  tellSettingsStatus();

  QPalette tips = QToolTip::palette();
  tips.setColor(QPalette::ToolTipBase, Qt::white);
  QToolTip::setPalette(tips);

  const QString piel = state.settings->readString(keys::kGui, keys::kPiel, keys::kSinPiel);
  if (piel == keys::kSinPiel) {
    activeSheet.picture = builtInSheet.picture;
  } else if (QFileInfo(piel).isFile()) {
    try {
      activeSheet.picture = loadBitmapFile(piel);
    } catch (const std::exception& e) {
      // A saved skin that no longer reads as a bitmap: say so and carry on with the
      // built-in sheet, so that the rest of the start-up still happens.
      showExceptionBox(QString::fromUtf8(e.what()));
      activeSheet.picture = builtInSheet.picture;
    }
  } else {
    activeSheet.picture = builtInSheet.picture;
    // A refused write-back is said as any refused write is, and the start-up goes on:
    // the meter setting and the refresh tick still follow.
    runHandler([this] { state.settings->writeString(keys::kGui, keys::kPiel, keys::kSinPiel); });
  }
  menu_->setChecked(PopupMenu::Item::SkinColors,
                    state.settings->readBool(keys::kGui, keys::kBarraPiel, false));
  // The window is mapped after this event: it shows the face and the unlit meter from
  // the first frame on, not the blank buffer and the lit bars until the first tick.
  paintMeter();
  composeFace();

  // The command line's file comes last but for the tick: whatever the load meets, the
  // window is already sized, docked and skinned.
  runHandler([this] { playFiles(util::filesOnCommandLine(params, util::isExistingFile)); });
  // A track read ahead that the load did not take (its file went in between).
  if (outputOpening != nullptr) outputOpening->releaseTrack();

  // Shown before the window is mapped, so that it is there from the first frame on.
  meterPanel->show();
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
  meterPanel->hide();
  QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
  if (loop == nullptr) {
    tray->setActive(true);
    return;
  }
  connect(
      loop, &QAbstractEventDispatcher::aboutToBlock, tray, [this] { tray->setActive(true); },
      Qt::SingleShotConnection);
}

void MainWindow::tellSettingsStatus() {
  const QString file = QDir::toNativeSeparators(state.settings->fileName());
  QString message;
  switch (state.settings->status()) {
    case util::SettingsFile::Status::kTooLarge:
      message = QStringLiteral("El archivo de configuración %1 es demasiado grande: no se lee ni se guarda.");
      break;
    case util::SettingsFile::Status::kNotAFile:
      message = QStringLiteral("%1 no es un archivo: la configuración no se lee ni se guarda.");
      break;
    default:
      return;
  }
  // Said once: the writes it refuses from now on say nothing more.
  settingsRefusalTold = true;
  showExceptionBox(message.arg(file));
}

void MainWindow::shutDown() {
  if (closed) return;
  closed = true;
  tick_.stop();
  BASS_Stop();
  playback_.release();
  BASS_Free();
  view_.release();
  state.settings.reset();
}

void MainWindow::showAudioError(const QString& msg, std::optional<int> code) {
  const QString caption = QStringLiteral("Error Nº") + QString::number(code.value_or(BASS_ErrorGetCode()));
  ui().errorBox(this, caption, msg);
}

}  // namespace tavro::player
