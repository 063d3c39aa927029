// What the desktop around the player may ask of it: the commands of the popup menu, the
// state the face shows, and the load of a file. The main window implements it; the
// single-instance server and the media-player service on the session bus are written
// against it alone, so they run in tests against a fake.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace tavro::desktop {

enum class PlaybackStatus { Playing, Paused, Stopped };

class PlayerControls {
 public:
  virtual ~PlayerControls() = default;

  // The transport commands, with every rule the menu's commands follow.
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void stop() = 0;
  virtual void next() = 0;
  virtual void previous() = 0;

  // The loop check mark; setting it to a new value is the menu's Loop command.
  virtual bool loop() const = 0;
  virtual void setLoop(bool on) = 0;

  // The channel volume 0..100, as the volume slot shows it.
  virtual int volume() const = 0;
  virtual void setVolume(int volume) = 0;

  // The current track's length and place in microseconds; no length when nothing is
  // loaded or the track's length is not known.
  virtual std::optional<std::int64_t> lengthMicroseconds() const = 0;
  virtual std::int64_t positionMicroseconds() const = 0;
  // Moves the track to `microseconds` (0..length) as the position bar does; false when
  // the track cannot be moved there.
  virtual bool seekTo(std::int64_t microseconds) = 0;

  virtual QString title() const = 0;
  // The artist the track names: a module's own, a stream's tag. Empty when it names none.
  virtual QString artist() const = 0;
  // The loaded file's absolute path; empty when none is loaded.
  virtual QString filePath() const = 0;
  // The part of the file that plays: a module's subsong (from 0), else 0.
  virtual int subsong() const = 0;
  virtual PlaybackStatus status() const = 0;
  // Whether Next and Previous would play something (a file after or before this one in
  // the list or the folder), and whether Play would (a track is loaded).
  virtual bool canGoNext() const = 0;
  virtual bool canGoPrevious() const = 0;
  virtual bool canPlay() const = 0;

  // Shows the face, not minimised, above other windows.
  virtual void raiseFace() = 0;
  // "Salir": closes the player.
  virtual void quit() = 0;
  // Loads `path` as the one track and plays it, as a double-click in the browser does.
  virtual void openFile(const QString& path) = 0;
  // Files chosen together, as several on the command line of a first start: the first
  // is loaded and played, and they are the list that Next, Previous and the end of a
  // track step through.
  virtual void openFiles(const QStringList& paths) = 0;
};

}  // namespace tavro::desktop
