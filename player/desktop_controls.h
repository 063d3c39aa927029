// The player as the desktop sees it: the controls that the single-instance server and the
// media-player service drive. The commands are the main window's own, so that every rule
// of the menu's commands holds for them too; the track's state is the playback's.
#pragma once

#include <cstdint>
#include <optional>

#include "audio/layer.h"
#include "desktop/player_controls.h"

namespace tavro::player {

class MainWindow;
class Playback;

class DesktopControls final : public tavro::desktop::PlayerControls {
 public:
  explicit DesktopControls(MainWindow& window);

  void play() override;
  void pause() override;
  void stop() override;
  void next() override;
  void previous() override;
  bool loop() const override;
  void setLoop(bool on) override;
  int volume() const override;
  void setVolume(int volume) override;
  std::optional<std::int64_t> lengthMicroseconds() const override;
  std::int64_t positionMicroseconds() const override;
  bool seekTo(std::int64_t microseconds) override;
  QString title() const override;
  QString artist() const override;
  QString filePath() const override;
  int subsong() const override;
  tavro::desktop::PlaybackStatus status() const override;
  bool canGoNext() const override;
  bool canGoPrevious() const override;
  bool canPlay() const override;
  void raiseFace() override;
  void quit() override;
  void openFile(const QString& path) override;
  void openFiles(const QStringList& paths) override;

 private:
  // One file loaded alone, or several as the list; a request made during the load is
  // served once it is done.
  void open(const QStringList& files);
  // Whether Next and Previous would play something, asked of the window again only when
  // its place changes (the answer lists the folder; the bus asks ten times a second).
  void updateSteps() const;

  // The window's commands; the track itself is the playback's.
  MainWindow& window_;
  Playback& playback_;
  bool loading_ = false;
  QStringList queued_;  // asked for during a load
  // The artist of the channel last asked about (the bus asks ten times a second; a
  // channel's words do not change, and the layer never hands out a handle twice).
  mutable DWORD artistChannel_ = 0;
  mutable QString artist_;
  mutable QString stepsPlace_;
  mutable bool canNext_ = false;
  mutable bool canPrevious_ = false;
};

}  // namespace tavro::player
