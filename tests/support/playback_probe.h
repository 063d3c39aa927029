// The tests' window into the playback: the track's state as the face shows it, set and
// read directly where a case draws a face of given values or asserts what a command left.
// Only tests include this header; the program goes through Playback's interface.
#pragma once

#include "player/playback.h"

namespace tavro::testing {

class PlaybackProbe {
 public:
  explicit PlaybackProbe(player::Playback& playback) : p_(playback) {}

  HMUSIC& musicHandle() const { return p_.music_; }
  HSTREAM& streamHandle() const { return p_.stream_; }
  QString& trackTitle() const { return p_.title_; }
  QString& trackPath() const { return p_.path_; }
  std::uint16_t& volume() const { return p_.volume_; }
  std::int32_t& position() const { return p_.position_; }
  std::int32_t& length() const { return p_.length_; }
  bool& lengthPending() const { return p_.lengthPending_; }
  bool& stopped() const { return p_.stopped_; }

 private:
  player::Playback& p_;
};

}  // namespace tavro::testing
