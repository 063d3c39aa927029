// The tests' window into MainWindow: the state they set and assert on, the components
// they drive, and the handlers that Qt's events and the refresh tick reach. Only tests
// include this header; the program reaches the window through its public commands.
#pragma once

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <chrono>

#include "player/main_window.h"
#include "player/tray.h"
#include "tests/support/playback_probe.h"

namespace tavro::testing {

// The tests name the window and its strip as the player's own files do.
using player::LevelStrip;
using player::MainWindow;

class MainWindowProbe {
 public:
  explicit MainWindowProbe(MainWindow& window) : w_(window) {}

  player::PlayerState& state() const { return w_.state; }
  PlaybackProbe playback() const { return PlaybackProbe(w_.playback_); }
  player::SkinSheet& builtInSheet() const { return w_.builtInSheet; }
  player::SkinSheet& activeSheet() const { return w_.activeSheet; }
  const player::OpenDialog& openDialog() const { return w_.openDialog; }
  QTimer& tickTimer() const { return w_.tickTimer; }
  player::TrayIcon* tray() const { return w_.tray; }
  QWidget* meterPanel() const { return w_.meterPanel; }
  LevelStrip* levelStrip() const { return w_.levelStrip; }
  bool closed() const { return w_.closed; }
  bool tickResting() const { return w_.tickResting; }
  unsigned transfers() const { return w_.transfers; }
  // The resting tick's last tick moved `ago` into the past, as if it had rested so long.
  void restedFor(std::chrono::milliseconds ago) const {
    w_.tickRestedAt = std::chrono::steady_clock::now() - ago;
  }

  QMenu* popupMenu() const { return w_.popupMenu; }
  QAction* playAction() const { return w_.playAction; }
  QAction* pauseAction() const { return w_.pauseAction; }
  QAction* stopAction() const { return w_.stopAction; }
  QAction* nextAction() const { return w_.nextAction; }
  QAction* previousAction() const { return w_.previousAction; }
  QAction* loopAction() const { return w_.loopAction; }
  QAction* loadAction() const { return w_.loadAction; }
  QAction* playListAction() const { return w_.playListAction; }
  QAction* minimizeAction() const { return w_.minimizeAction; }
  QAction* quitAction() const { return w_.quitAction; }
  QAction* highColorAction() const { return w_.highColorAction; }
  QAction* lowColorAction() const { return w_.lowColorAction; }
  const std::array<QAction*, 8>& backgroundActions() const { return w_.backgroundActions; }
  QAction* defaultColorsAction() const { return w_.defaultColorsAction; }
  QAction* skinColorsAction() const { return w_.skinColorsAction; }
  QAction* defaultSkinAction() const { return w_.defaultSkinAction; }
  QAction* loadSkinAction() const { return w_.loadSkinAction; }
  QAction* exportSkinAction() const { return w_.exportSkinAction; }
  QAction* copySkinAction() const { return w_.copySkinAction; }
  QMenu* sizeMenu() const { return w_.sizeMenu; }
  const std::array<QAction*, 3>& sizeActions() const { return w_.sizeActions; }
  int zoom() const { return w_.zoom; }

  void composeFace() const { w_.composeFace(); }
  void paintMeter() const { w_.paintMeter(); }
  void onTick() const { w_.onTick(); }
  void setUnlitBrightness(const QAction* item) const { w_.setUnlitBrightness(item); }
  void facePressed(player::MouseButton button, int x, int y) const { w_.facePressed(button, x, y); }
  void faceMoved(int x, int y) const { w_.faceMoved(x, y); }
  void faceReleased(player::MouseButton button, int x, int y) const { w_.faceReleased(button, x, y); }
  void stripPressed(player::MouseButton button, int x, int y) const { w_.stripPressed(button, x, y); }
  void stripReleased(player::MouseButton button, int x, int y) const { w_.stripReleased(button, x, y); }
  void keepOnScreen() const { w_.keepOnScreen(); }

 private:
  MainWindow& w_;
};

inline MainWindowProbe inside(MainWindow& window) { return MainWindowProbe(window); }

}  // namespace tavro::testing
