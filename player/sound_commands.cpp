// "Sonido": how modules sound (stereo separation, interpolation, the Amiga's resampler),
// heard at once and remembered in Tavro.INI; and "Información", the playing track's own
// words in a window of their own.
#include "player/main_window.h"
#include "player/popup_menu.h"

namespace tavro::player {

void MainWindow::useModuleSound(const ModuleSoundChoice& choice) {
  playback_.setModuleSound(choice);
  menu_->markSeparation(choice.separationPercent);
  menu_->markInterpolation(choice.interpolationTaps);
  menu_->setChecked(PopupMenu::Item::AmigaSound, choice.amigaResampler);
}

void MainWindow::chooseModuleSound(const ModuleSoundChoice& choice) {
  useModuleSound(choice);
  writeModuleSound(*settings_.file(), choice);
}

void MainWindow::chooseSeparation(int percent) {
  ModuleSoundChoice choice = playback_.moduleSound();
  choice.separationPercent = percent;
  chooseModuleSound(choice);
}

void MainWindow::chooseInterpolation(int taps) {
  ModuleSoundChoice choice = playback_.moduleSound();
  choice.interpolationTaps = taps;
  chooseModuleSound(choice);
}

void MainWindow::toggleAmigaSound() {
  ModuleSoundChoice choice = playback_.moduleSound();
  choice.amigaResampler = !choice.amigaResampler;
  chooseModuleSound(choice);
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
