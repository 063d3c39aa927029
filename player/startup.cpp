// Start-up, shutdown and the one error box: what the main window does when it is
// created, first shown and closed.
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QToolTip>
#include <stdexcept>

#include "audio/layer.h"
#include "player/td.h"
#include "player/tray.h"
#include "player/ui_seam.h"
#include "util/paths.h"

using tavro::player::Ui;
namespace util = tavro::util;

namespace {

constexpr int kFaceWidth = 136;
constexpr int kFaceHeight = 58;
constexpr int kCompactWidth = 32;
constexpr int kTaskbarRoom = 28;

// The command-line parameters joined with single spaces, so that a path with spaces
// given without quotes is put back together.
QString JoinedParams(const QStringList& params) { return params.join(u' '); }

}  // namespace

void ShowExceptionBox(const QString& message) {
  const QString caption = D != nullptr ? D->windowTitle() : QStringLiteral("Tavro");
  Ui().ErrorBox(D, caption, message);
}

void TD::FormCreate() {
  S.TrackTitle = QStringLiteral("Tavro 2.1");
  const QString iniPath = util::withTrailingSeparator(AppDir, util::kNativeSep) + QStringLiteral("Tavro.INI");
  S.Settings = std::make_unique<util::SettingsFile>(iniPath);
  OpenD.InitialDir = S.Settings->readString(keys::kTavro, keys::kLastDir, QStringLiteral("."));
  OpenD.Filters = {
      QStringLiteral("Música|*.mo3;*.xm;*.mod;*.s3m;*.it;*.mtm;*.wav;*.mp1;*.mp2;*.mp3;*.plx"),
      QStringLiteral("Modulos musicales (mo3/xm/mod/s3m/it/mtm)|*.mo3;*.xm;*.mod;*.s3m;*.it;*.mtm"),
      QStringLiteral("Wave (wav)|*.wav"),
      QStringLiteral("Mpeg Layer I,II y III|*.mp1;*.mp2;*.mp3"),
      QStringLiteral("Listas|*.plx"),
      QStringLiteral("Todo|*"),
  };
  S.MusicHandle = 0;
  S.StreamHandle = 0;
  S.DragAnchorX = 0;
  S.DragAnchorY = 0;
  BuildLevelBars();
  S.MeterBuffer = S.BrightBars.copy();
  S.FaceBuffer = QImage(kFaceWidth, kFaceHeight, QImage::Format_RGB32);
  S.FaceBuffer.fill(Qt::white);
  Loop1->setChecked(S.Settings->readBool(keys::kTavro, keys::kLoop, false));
  if (BASS_GetVersion() != MAKELONG(1, 2)) {
    ShowError(QStringLiteral("Error al cargar BASS"));
    Ui().EndProcess(1);
  }
}

void TD::FormShow() {
  if (Skin.Enabled) return;
  Skin.Enabled = true;

  if (!BASS_Init(-1, 48000, 0, reinterpret_cast<void*>(winId()))) {
    ShowError(QStringLiteral("Error en BASS_Init"));
  }
  BASS_Start();

  const QString path = JoinedParams(Params);
  if (!path.isEmpty() && QFileInfo(path).isFile()) LoadTrack(path);

  resize(kCompactWidth, kFaceHeight);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  move(screen.width() - width(), screen.height() - (height() + kTaskbarRoom));
  WatchScreen();

  QPalette tips = QToolTip::palette();
  tips.setColor(QPalette::ToolTipBase, Qt::white);
  QToolTip::setPalette(tips);

  const QString piel = S.Settings->readString(keys::kGui, keys::kPiel, keys::kSinPiel);
  if (piel == keys::kSinPiel) {
    BGI.Picture = Skin.Picture;
  } else if (QFileInfo(piel).isFile()) {
    try {
      BGI.Picture = LoadBitmapFile(piel);
    } catch (const std::exception& e) {
      // A saved skin that no longer reads as a bitmap: say so and carry on with the
      // built-in sheet, so that the rest of the start-up still happens.
      ShowExceptionBox(QString::fromUtf8(e.what()));
      BGI.Picture = Skin.Picture;
    }
  } else {
    BGI.Picture = Skin.Picture;
    // A refused write-back is said as any refused write is, and the start-up goes on:
    // the meter setting and the refresh tick still follow.
    RunHandler([this] { S.Settings->writeString(keys::kGui, keys::kPiel, keys::kSinPiel); });
  }
  DelSkin->setChecked(S.Settings->readBool(keys::kGui, keys::kBarraPiel, false));
  FastT.start();
}

void TD::FormClose() {
  if (Closed) return;
  Closed = true;
  FastT.stop();
  BASS_Stop();
  BASS_StreamFree(S.StreamHandle);
  BASS_MusicFree(S.MusicHandle);
  BASS_Free();
  S.BrightBars = QImage();
  S.DarkBars = QImage();
  S.MeterBuffer = QImage();
  S.Settings.reset();
  S.FaceBuffer = QImage();
}

void TD::ShowError(const QString& msg) {
  const QString caption = QStringLiteral("Error Nº") + QString::number(BASS_ErrorGetCode());
  Ui().ErrorBox(this, caption, msg);
}
