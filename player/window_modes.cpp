// Tray clicks, the level strip's mouse and the window modes: compact or wide, shown or
// hidden, minimised or closed, and the browser shown or hidden.
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <memory>

#include "browser/playlist_browser.h"
#include "browser/tool_window.h"
#include "player/logic/face_layout.h"
#include "player/main_window.h"
#include "player/popup_menu.h"
#include "player/tray.h"

namespace tavro::player {

void MainWindow::toggleShown() {
  // A minimised window is visible to Qt but not to the user: the click brings it back.
  if (isVisible() && !isMinimized()) {
    hide();
    return;
  }
  // Minimised once, then restored by the window manager (a task bar) and hidden here,
  // the window's hints still ask for a minimised map.
  if (!isVisible()) tavro::browser::mapNextNormal(*this);
  showNormal();
  raise();
  activateWindow();
}

void MainWindow::playOrPause() {
  if (playback_.status() == Playback::Status::Playing) {
    pause();
  } else {
    play();
  }
}

void MainWindow::stripPressed(tavro::player::MouseButton button, int x, int y) {
  if (button == tavro::player::MouseButton::Left) {
    strip_->beginDrag(x, y);
  } else if (button == tavro::player::MouseButton::Middle) {
    playOrPause();
  }
  // The right button opens the popup menu through the strip's context-menu event.
}

void MainWindow::stripReleased(tavro::player::MouseButton, int, int) { strip_->endDrag(); }

void MainWindow::toggleWidth() {
  strip_->endDrag();
  // Widened, the face keeps its left edge, or meets the screen's right edge.
  const QSize face = shownFace();
  resizeFace(
      {face.width() == layout::kCompactWidth ? layout::kFaceWidth : layout::kCompactWidth, face.height()});
}

void MainWindow::togglePlaylist() {
  tavro::browser::PlaylistBrowser* browser = companions_->browser();
  if (browser == nullptr) return;
  browser->setVisible(!browser->isVisible());
  if (browser->isVisible()) {
    browser->raise();
    browser->activateWindow();
  }
  menu_->setChecked(PopupMenu::Item::PlayList, browser->isVisible());
}

void MainWindow::watchScreen() {
  const auto watch = [this](QScreen* screen) {
    if (screen != nullptr) connect(screen, &QScreen::geometryChanged, this, [this] { keepOnScreen(); });
  };
  watch(QGuiApplication::primaryScreen());
  connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this, watch](QScreen* screen) {
    watch(screen);
    keepOnScreen();
  });
}

void MainWindow::minimize() {
  // The browser goes out of sight with the face and comes back when the face does (by
  // the tray or the task bar). It is hidden rather than minimised: a window manager
  // does not minimise a tool window, and it has no task bar entry to come back from.
  tavro::browser::PlaylistBrowser* browser = companions_->browser();
  if (browser != nullptr && browser->isVisible() && windowHandle() != nullptr) {
    browser->hide();
    auto restore = std::make_shared<QMetaObject::Connection>();
    *restore =
        connect(windowHandle(), &QWindow::windowStateChanged, browser, [browser, restore](Qt::WindowState s) {
          if (s == Qt::WindowMinimized) return;
          disconnect(*restore);
          browser->show();
        });
  }
  showMinimized();
}

void MainWindow::quit() { close(); }

void MainWindow::setPlaylistBrowser(tavro::browser::PlaylistBrowser* browser) {
  companions_->setBrowser(browser, *this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The face's Play List light shows whether the browser is, however it came or went.
  if (companions_ != nullptr && companions_->isBrowser(watched) &&
      (event->type() == QEvent::Show || event->type() == QEvent::Hide))
    tick_.wake();
  return QWidget::eventFilter(watched, event);
}

}  // namespace tavro::player
