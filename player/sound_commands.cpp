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
  TrackInfoWindow& trackInfo = companions_->trackInfo();
  const bool show = !trackInfo.isVisible();
  if (show) {
    trackInfo.showTrack(playback_.channel(), playback_.path());
    trackInfo.show();
    trackInfo.raise();
  } else {
    trackInfo.hide();
  }
  menu_->setChecked(PopupMenu::Item::Information, show);
}

}  // namespace tavro::player
