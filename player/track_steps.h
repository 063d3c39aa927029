// TrackSteps: where Next, Previous and a track's own end go, and what they keep to get
// there. The order is the module's subsongs first, one after another, then the files
// chosen together (a list) or, without a list, the current file's folder as the browser
// lists it. A track that ends by itself goes on to its module's next subsong, or the
// list's next file; without either it stops. The place the playback goes on to is
// opened ahead and queued behind the current track (QueuedTrack), so that it starts in
// the same mix.
#pragma once

#include <QString>
#include <optional>

#include "player/logic/track_list.h"
#include "player/playback.h"
#include "player/queued_track.h"

namespace tavro::player {

// A place to step to: a file (absolute) and the subsong of it to play. A place on the
// list names its entry, which the list expects before the load.
struct TrackPlace {
  QString path;
  int subsong = 0;
  std::optional<qsizetype> listEntry;
  // Another subsong of the file that plays, chosen on its channel rather than loaded.
  bool sameFile = false;
};

class TrackSteps {
 public:
  TrackList& list() { return list_; }
  const TrackList& list() const { return list_; }
  QueuedTrack& queued() { return queued_; }
  const QueuedTrack& queued() const { return queued_; }

  // Whether a step's load is under way: the load lets pending events run, and a tick or a
  // click then must not start a second step inside it.
  bool busy() const { return busy_; }
  // Marks a step as under way for as long as the guard lives.
  class Guard {
   public:
    explicit Guard(TrackSteps& steps) : busy_(steps.busy_) { busy_ = true; }
    ~Guard() { busy_ = false; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    bool& busy_;
  };

  // Where Next (1) or Previous (-1) goes from what `playback` plays: the module's next or
  // previous subsong, else the list's neighbour, else the folder's; nothing at an end
  // (no wrap) or with nothing ever loaded.
  std::optional<TrackPlace> target(int step, const Playback& playback) const;
  // Where the playback goes on by itself when its track ends: the next subsong, else the
  // list's next file; nothing without either.
  std::optional<TrackPlace> playOn(const Playback& playback) const;
  // Whether a track's end is something to act on: there is a place to go on to.
  bool goesOn(const Playback& playback) const { return playOn(playback).has_value(); }

 private:
  TrackList list_;
  QueuedTrack queued_;
  bool busy_ = false;
};

}  // namespace tavro::player
