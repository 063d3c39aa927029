// The main window's controls for the desktop: the commands run as the menu runs them
// (any exception shown in the box once the caller has its answer, never let through to
// it), and the track read from and set on the playback.
#include "player/desktop_controls.h"

#include <algorithm>

#include "audio/extensions.h"
#include "player/exception_box.h"
#include "player/main_window.h"

namespace tavro::player {

using tavro::desktop::PlaybackStatus;

DesktopControls::DesktopControls(MainWindow& window) : window_(window), playback_(window.playback()) {}

void DesktopControls::play() {
  runHandlerAnsweringFirst([this] { window_.play(); });
}

void DesktopControls::pause() {
  runHandlerAnsweringFirst([this] { window_.pause(); });
}

void DesktopControls::stop() {
  runHandlerAnsweringFirst([this] { window_.stop(); });
}

void DesktopControls::next() {
  runHandlerAnsweringFirst([this] { window_.next(); });
}

void DesktopControls::previous() {
  runHandlerAnsweringFirst([this] { window_.previous(); });
}

bool DesktopControls::loop() const { return playback_.loop(); }

void DesktopControls::updateSteps() const {
  const QString place = window_.stepPlace();
  if (place == stepsPlace_) return;
  stepsPlace_ = place;
  canNext_ = window_.canStep(1);
  canPrevious_ = window_.canStep(-1);
}

bool DesktopControls::canGoNext() const {
  updateSteps();
  return canNext_;
}

bool DesktopControls::canGoPrevious() const {
  updateSteps();
  return canPrevious_;
}

bool DesktopControls::canPlay() const { return playback_.channel() != 0; }

void DesktopControls::setLoop(bool on) {
  if (on != loop()) runHandlerAnsweringFirst([this] { window_.toggleLoop(); });
}

int DesktopControls::volume() const { return playback_.volume(); }

void DesktopControls::setVolume(int volume) {
  // As the volume slot sets it: on the loaded channel, shown at once.
  playback_.setVolume(static_cast<std::uint16_t>(std::clamp(volume, 0, 100)));
}

std::optional<std::int64_t> DesktopControls::lengthMicroseconds() const {
  return playback_.lengthMicroseconds();
}

std::int64_t DesktopControls::positionMicroseconds() const { return playback_.positionMicroseconds(); }

bool DesktopControls::seekTo(std::int64_t microseconds) {
  // As the position bar moves a track; the bar shows the new place at once.
  return playback_.seekToMicroseconds(microseconds);
}

QString DesktopControls::title() const { return playback_.fullTitle(); }

int DesktopControls::subsong() const { return playback_.subsong(); }

QString DesktopControls::artist() const {
  const DWORD channel = playback_.channel();
  if (channel != artistChannel_) {
    artistChannel_ = channel;
    const char* text = channel != 0 ? AudioChannelGetInfo(channel, "artist") : nullptr;
    artist_ = text != nullptr ? QString::fromUtf8(text).trimmed() : QString();
  }
  return artist_;
}

QString DesktopControls::filePath() const { return playback_.path(); }

PlaybackStatus DesktopControls::status() const {
  switch (playback_.status()) {
    case Playback::Status::Playing:
      return PlaybackStatus::Playing;
    case Playback::Status::Paused:
      return PlaybackStatus::Paused;
    case Playback::Status::Stopped:
      break;
  }
  return PlaybackStatus::Stopped;
}

void DesktopControls::raiseFace() {
  window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
  window_.show();
  window_.raise();
  window_.activateWindow();
}

void DesktopControls::quit() {
  runHandlerAnsweringFirst([this] { window_.quit(); });
}

void DesktopControls::openFile(const QString& path) { open({path}); }

void DesktopControls::openFiles(const QStringList& paths) { open(paths); }

void DesktopControls::open(const QStringList& files) {
  // A load lets pending events run, and one of them may ask for other files: those are
  // loaded once this load is done, so the files asked for last are the ones that play.
  if (loading_) {
    queued_ = files;
    return;
  }
  loading_ = true;
  QStringList next = files;
  while (!next.isEmpty()) {
    queued_.clear();
    runHandlerAnsweringFirst([this, &next] {
      // One file as a double-click in the browser loads it; several as the command line's.
      if (next.size() == 1) {
        window_.loadTrack(next.first());
      } else {
        window_.playFiles(next);
      }
    });
    next = queued_;
  }
  loading_ = false;
}

}  // namespace tavro::player
