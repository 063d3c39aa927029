// A player for the desktop classes' tests: it keeps what the controls show in plain
// fields and writes down every command it is given.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "desktop/player_controls.h"

namespace tavro::desktop::testing {

// Answers the player's questions straight from public fields that a test sets, and turns each
// command into a text appended to calls, so a whole sequence can be compared with one list.
// Commands with an effect also write the matching field, so a later read sees it. Nothing moves by
// itself: place, for one, changes through seekTo or a test's assignment.
class FakeControls : public PlayerControls {
 public:
  void play() override { record(QStringLiteral("play"), PlaybackStatus::Playing); }
  void pause() override { record(QStringLiteral("pause"), PlaybackStatus::Paused); }
  void stop() override { record(QStringLiteral("stop"), PlaybackStatus::Stopped); }
  // With nextPart at -1 and nextFile empty, file and part stay as they were, which is how a caller
  // can tell that there was no next track. hasNext is not consulted.
  void next() override {
    calls << QStringLiteral("next");
    if (nextPart >= 0) part = nextPart;
    if (!nextFile.isEmpty()) file = nextFile;
  }
  void previous() override { calls << QStringLiteral("previous"); }
  bool loop() const override { return looping; }
  void setLoop(bool on) override {
    // The bool is written as a number, so the log reads "setLoop 1" or "setLoop 0".
    calls << QStringLiteral("setLoop %1").arg(on);
    looping = on;
  }
  int volume() const override { return channelVolume; }
  void setVolume(int v) override {
    calls << QStringLiteral("setVolume %1").arg(v);
    channelVolume = v;
  }
  std::optional<std::int64_t> lengthMicroseconds() const override { return length; }
  std::int64_t positionMicroseconds() const override { return place; }
  bool seekTo(std::int64_t us) override {
    // Neither clamped nor compared with length, so the log shows the place exactly as the caller
    // worked it out.
    calls << QStringLiteral("seekTo %1").arg(us);
    place = us;
    return true;
  }
  QString title() const override { return name; }
  QString artist() const override { return artistName; }
  QString filePath() const override { return file; }
  int subsong() const override { return part; }
  PlaybackStatus status() const override { return state; }
  bool canGoNext() const override { return hasNext; }
  bool canGoPrevious() const override { return hasPrevious; }
  bool canPlay() const override { return !file.isEmpty(); }
  void raiseFace() override { calls << QStringLiteral("raise"); }
  void quit() override { calls << QStringLiteral("quit"); }
  void openFile(const QString& path) override {
    calls << QStringLiteral("open ") + path;
    file = path;
  }
  void openFiles(const QStringList& paths) override {
    calls << QStringLiteral("open list ") + paths.join(u'|');
    // An empty list gives an empty file, after which canPlay() is false.
    file = paths.value(0);
  }

  PlaybackStatus state = PlaybackStatus::Stopped;
  bool looping = false;
  int channelVolume = 100;
  std::optional<std::int64_t> length;
  std::int64_t place = 0;
  QString name;
  QString artistName;
  QString file;
  int part = 0;       // the subsong that plays
  QString nextFile;   // what next() loads; empty: there is no next track
  int nextPart = -1;  // the subsong next() goes to; -1: none of this file
  bool hasNext = true;
  bool hasPrevious = true;
  QStringList calls;

 private:
  // Logs the call even where the state is already the wanted one, so a needless command shows.
  void record(const QString& call, PlaybackStatus next) {
    calls << call;
    state = next;
  }
};

}  // namespace tavro::desktop::testing
