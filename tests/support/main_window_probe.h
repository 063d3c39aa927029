// The tests' window into MainWindow: the state they set and assert on, the components
// they drive, and the handlers that Qt's events and the refresh tick reach. Only tests
// include this header; the program reaches the window through its public commands.
#pragma once

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <chrono>

#include "player/main_window.h"
#include "player/popup_menu.h"
#include "player/tray.h"
#include "tests/support/display_line_probe.h"
#include "tests/support/face_mouse_probe.h"
#include "tests/support/face_view_probe.h"
#include "tests/support/level_strip_panel_probe.h"
#include "tests/support/playback_probe.h"
#include "tests/support/skin_sheets_probe.h"
#include "tests/support/tick_probe.h"

namespace tavro::testing {

// The tests name the window and its strip as the player's own files do.
using player::LevelStrip;
using player::MainWindow;

// Gives tests direct reach into one MainWindow without owning or copying it. Component accessors
// wrap the window's parts in smaller probes or return references to them, while the handler
// methods run the window's own code at once. Nothing is cached, so a read after a handler sees
// what that handler left. The methods are const because the probe itself doesn't change, yet many
// of them let a test change the window.
class MainWindowProbe {
 public:
  explicit MainWindowProbe(MainWindow& window) : w_(window) {}

  // The returned probe is a temporary, but the references it yields point into the window. Thus
  // inside(w).playback().volume() = 5 changes the window's own playback and stays in force after
  // the statement.
  PlaybackProbe playback() const { return PlaybackProbe(w_.playback_); }
  FaceViewProbe view() const { return FaceViewProbe(w_.view_); }
  DisplayLineProbe display() const { return DisplayLineProbe(w_.display_); }
  FaceMouseProbe mouse() const { return FaceMouseProbe(w_.mouse_); }
  SkinSheetsProbe skin() const { return SkinSheetsProbe(w_.skin_); }
  const player::SettingsStore& settings() const { return w_.settings_; }
  QTimer& tickTimer() const { return TickProbe(w_.tick_).timer(); }
  player::TrayIcon* tray() const { return &w_.companions_->tray(); }
  // Dereferences the window's strip_, so the strip must exist before this call; the same goes for
  // meterPanel() and levelStrip().
  LevelStripPanelProbe stripPanel() const { return LevelStripPanelProbe(*w_.strip_); }
  QWidget* meterPanel() const { return w_.strip_->panel(); }
  LevelStrip* levelStrip() const { return w_.strip_->strip(); }
  const player::Session& session() const { return w_.session_; }
  bool tickResting() const { return w_.tick_.resting(); }
  // A running count, useful as a difference between two readings. TransferCounter subtracts its
  // start value in unsigned arithmetic, which holds across a wrap: from 4294967295 to 2 counts 3.
  unsigned transfers() const { return w_.view_.transfers(); }
  // The resting tick's last tick moved `ago` into the past, as if it had rested so long.
  void restedFor(std::chrono::milliseconds ago) const {
    // Writes through the reference into the scheduler, on the monotonic clock. With 500 ms, the
    // last tick reads as half a second old, and no test has to sleep.
    TickProbe(w_.tick_).restedAt() = std::chrono::steady_clock::now() - ago;
  }

  // Every action and submenu accessor below goes through here, so menu_ must already be set.
  player::PopupMenu& menu() const { return *w_.menu_; }
  QMenu* popupMenu() const { return menu().menu(); }
  QAction* playAction() const { return menu().action(Item::Play); }
  QAction* pauseAction() const { return menu().action(Item::Pause); }
  QAction* stopAction() const { return menu().action(Item::Stop); }
  QAction* nextAction() const { return menu().action(Item::Next); }
  QAction* previousAction() const { return menu().action(Item::Previous); }
  QAction* loopAction() const { return menu().action(Item::Loop); }
  QAction* loadAction() const { return menu().action(Item::Load); }
  QAction* playListAction() const { return menu().action(Item::PlayList); }
  QAction* minimizeAction() const { return menu().action(Item::Minimize); }
  QAction* quitAction() const { return menu().action(Item::Quit); }
  QAction* highColorAction() const { return menu().action(Item::HighColor); }
  QAction* lowColorAction() const { return menu().action(Item::LowColor); }
  // Returned by reference, so the entries are those the menu itself holds.
  const auto& backgroundActions() const { return menu().backgroundActions(); }
  QAction* defaultColorsAction() const { return menu().action(Item::DefaultColors); }
  QAction* skinColorsAction() const { return menu().action(Item::SkinColors); }
  QAction* defaultSkinAction() const { return menu().action(Item::DefaultSkin); }
  QAction* loadSkinAction() const { return menu().action(Item::LoadSkin); }
  QAction* exportSkinAction() const { return menu().action(Item::ExportSkin); }
  QAction* copySkinAction() const { return menu().action(Item::CopySkin); }
  QMenu* sizeMenu() const { return menu().submenu(player::PopupMenu::Submenu::Size); }
  const auto& sizeActions() const { return menu().sizeActions(); }
  int zoom() const { return w_.view_.zoom(); }

  void composeFace() const { w_.composeFace(); }
  void paintMeter() const { w_.paintMeter(); }
  // Runs one tick in the caller's thread. Stop tickTimer() first if the event loop also runs, or
  // timed ticks may mix with those made by hand.
  void onTick() const { w_.onTick(); }
  void setUnlitBrightness(const QAction* item) const { w_.setUnlitBrightness(item); }
  // No Qt mouse event is sent, so the test itself must supply the order of press, move and
  // release.
  void facePressed(player::MouseButton button, int x, int y) const { w_.facePressed(button, x, y); }
  void faceMoved(int x, int y) const { w_.faceMoved(x, y); }
  void faceReleased(player::MouseButton button, int x, int y) const { w_.faceReleased(button, x, y); }
  void stripPressed(player::MouseButton button, int x, int y) const { w_.stripPressed(button, x, y); }
  void stripReleased(player::MouseButton button, int x, int y) const { w_.stripReleased(button, x, y); }
  void keepOnScreen() const { w_.keepOnScreen(); }

 private:
  using Item = player::PopupMenu::Item;
  // A plain reference, so the window must outlive the probe.
  MainWindow& w_;
};

inline MainWindowProbe inside(MainWindow& window) { return MainWindowProbe(window); }

}  // namespace tavro::testing
