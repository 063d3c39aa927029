// Transport commands: Play, Pause, Stop and Loop on the playback of the one loaded
// track, with the tray and the tick following; Next and Previous step to another track
// (track_steps.cpp).
#include "player/main_window.h"
#include "player/popup_menu.h"
#include "player/settings_keys.h"
#include "player/tray.h"

namespace tavro::player {

void MainWindow::play() {
  // The tray's animation shows that music plays.
  if (playback_.play()) companions_->tray().setAnimated(true);
  // The tick follows the playback: it runs while a track plays, also for a window away.
  fitTickToWindow();
}

void MainWindow::pause() {
  playback_.pause();
  companions_->tray().setAnimated(false);
  fitTickToWindow();
}

void MainWindow::stop() {
  playback_.stop();
  // Play starts the current track again: what was queued behind it is opened anew.
  steps_.queued().drop();
  companions_->tray().setAnimated(false);
  fitTickToWindow();
}

void MainWindow::next() { stepTrack(1); }

void MainWindow::previous() { stepTrack(-1); }

void MainWindow::toggleLoop() {
  const bool on = !menu_->isChecked(PopupMenu::Item::Loop);
  menu_->setChecked(PopupMenu::Item::Loop, on);
  settings_.file()->writeBool(keys::kTavro, keys::kLoop, on);
  // Whatever the Play item runs applies the new flag at once (and resumes or restarts the track).
  menu_->action(PopupMenu::Item::Play)->trigger();
}

}  // namespace tavro::player
