// What the player shows beside the face: the tray icon, the playlist browser the program
// entry gives (its own, never the window's) and the "Información" window, made when it is
// first shown. The window asks these objects through here; the browser's showing and
// hiding reaches the window's event filter.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "player/track_info_window.h"

namespace tavro::browser {
class PlaylistBrowser;
}

namespace tavro::player {

class TrayIcon;

class Companions {
 public:
  // The tray icon, a child of `owner`. `trackInfoHidden` is called, in `owner`'s thread,
  // each time the information window goes away.
  Companions(QObject& owner, std::function<void()> trackInfoHidden);
  ~Companions();
  Companions(const Companions&) = delete;
  Companions& operator=(const Companions&) = delete;

  TrayIcon& tray() const { return *tray_; }

  // The browser; nullptr when none was given or it is gone.
  tavro::browser::PlaylistBrowser* browser() const;
  // Makes `browser` (nullptr: none) the browser, its events filtered by `filter` rather
  // than the last one's.
  void setBrowser(tavro::browser::PlaylistBrowser* browser, QObject& filter);
  // Whether `watched` is the browser. The browser as the filter meets it: compared,
  // never cast, as its events come in its destruction too, when it is no longer a
  // PlaylistBrowser.
  bool isBrowser(const QObject* watched) const { return watched == filteredBrowser_; }

  // The information window, made the first time it is asked for.
  TrackInfoWindow& trackInfo();
  bool trackInfoShown() const { return trackInfo_ != nullptr && trackInfo_->isVisible(); }

 private:
  QObject& owner_;
  std::function<void()> trackInfoHidden_;
  TrayIcon* tray_ = nullptr;
  QPointer<tavro::browser::PlaylistBrowser> browser_;
  const QObject* filteredBrowser_ = nullptr;
  std::unique_ptr<TrackInfoWindow> trackInfo_;
};

}  // namespace tavro::player
