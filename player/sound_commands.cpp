// "Sonido": how modules sound (stereo separation, interpolation, the Amiga's resampler),
// heard at once and remembered in Tavro.INI; and "Información", the playing track's own
// words in a window of their own.
#include "player/main_window.h"
#include "player/popup_menu.h"

namespace tavro::player {

void MainWindow::useModuleSound() {
  applyModuleSound(moduleSound_);
  menu_->markSeparation(moduleSound_.separationPercent);
  menu_->markInterpolation(moduleSound_.interpolationTaps);
  menu_->setChecked(PopupMenu::Item::AmigaSound, moduleSound_.amigaResampler);
}

void MainWindow::chooseModuleSound() {
  useModuleSound();
  writeModuleSound(*settings_.file(), moduleSound_);
}

void MainWindow::toggleAmigaSound() {
  moduleSound_.amigaResampler = !moduleSound_.amigaResampler;
  chooseModuleSound();
}

void MainWindow::toggleTrackInfo() {
  if (trackInfo_ == nullptr) {
    trackInfo_ = std::make_unique<TrackInfoWindow>();
    // Its own "Cerrar" clears the menu's mark too.
    connect(trackInfo_.get(), &TrackInfoWindow::hidden, this,
            [this] { menu_->setChecked(PopupMenu::Item::Information, false); });
  }
  const bool show = !trackInfo_->isVisible();
  if (show) {
    trackInfo_->showTrack(playback_.channel(), playback_.path());
    trackInfo_->show();
    trackInfo_->raise();
  } else {
    trackInfo_->hide();
  }
  menu_->setChecked(PopupMenu::Item::Information, show);
}

}  // namespace tavro::player
