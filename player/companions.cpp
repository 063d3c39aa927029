// The tray icon, the browser and the information window beside the face (see
// companions.h).
#include "player/companions.h"

#include "browser/playlist_browser.h"
#include "player/tray.h"

namespace tavro::player {

Companions::Companions(QObject& owner, std::function<void()> trackInfoHidden)
    : owner_(owner), trackInfoHidden_(std::move(trackInfoHidden)), tray_(new TrayIcon(&owner)) {}

Companions::~Companions() = default;

tavro::browser::PlaylistBrowser* Companions::browser() const { return browser_.data(); }

void Companions::setBrowser(tavro::browser::PlaylistBrowser* browser, QObject& filter) {
  if (browser_ != nullptr) browser_->removeEventFilter(&filter);
  browser_ = browser;
  filteredBrowser_ = browser;
  if (browser != nullptr) browser->installEventFilter(&filter);
}

TrackInfoWindow& Companions::trackInfo() {
  if (trackInfo_ == nullptr) {
    trackInfo_ = std::make_unique<TrackInfoWindow>();
    // Its own "Cerrar" clears the menu's mark too.
    QObject::connect(trackInfo_.get(), &TrackInfoWindow::hidden, &owner_, [this] { trackInfoHidden_(); });
  }
  return *trackInfo_;
}

}  // namespace tavro::player
