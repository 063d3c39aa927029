// The playback: the one loaded track as the audio layer plays it. It owns the track's
// channel (a module or a stream, never both), its title and file, and what the face shows
// of it: volume, position and length, and the Loop mark; and how every module it plays
// sounds, loaded and to come. Whether it plays, is paused or
// is stopped is the layer's own answer. The main window, the desktop's controls and the
// tick reach the track through this object alone; it is the one caller of the layer's
// channel functions but the file's opening (track_file.h).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "audio/layer.h"
#include "desktop/track_time.h"
#include "player/module_sound_choice.h"
#include "player/track_file.h"
#include "util/version.h"

namespace tavro::testing {
class PlaybackProbe;
}

namespace tavro::player {

class Playback {
 public:
  enum class Kind { None, Module, Stream };
  enum class Status { Stopped, Paused, Playing };

  // `shown` is called after a command changed what the face shows of the track (its
  // volume or its place).
  void setShownChanged(std::function<void()> shown) { shownChanged_ = std::move(shown); }

  // The track.
  // The running channel: the module or the stream, 0 when nothing is loaded.
  DWORD channel() const { return channelOf(music_, stream_); }
  Kind kind() const;
  bool isModule() const { return music_ != 0; }
  const QString& title() const { return title_; }
  // The title as the window, the tray and the desktop name the track: a module of several
  // subsongs adds which one plays, as in "Title (2/5)".
  QString fullTitle() const;
  // The loaded file's absolute path; empty when none is loaded.
  const QString& path() const { return path_; }
  void setTitle(const QString& title) { title_ = title; }

  // Subsongs. A module's subsong that plays (from 0) and how many it has; a stream, or
  // nothing loaded, is one song. selectSubsong makes subsong `index` the one the module
  // plays, from its start (at once if it plays), and reads its length; false when nothing
  // of that index is loaded.
  int subsong() const { return subsong_; }
  int subsongCount() const { return subsongCount_; }
  bool selectSubsong(int index);

  // Loading. release frees the loaded channel and forgets its title and file. adopt
  // takes the channel opened for `absolutePath` (its path kept when one opened), titled
  // by the module's own title or else `fileTitle`, and names it for the desktop's mixer;
  // then, once it plays, readVolumeAndLength asks the layer. After a failed load there is
  // no channel to ask and the volume keeps its last value.
  void release();
  void adopt(const OpenedTrack& opened, const QString& absolutePath, const QString& fileTitle);
  void readVolumeAndLength();

  // Transport. play starts the output and the track: from the beginning after a stop,
  // else where it is, with the Loop mark's flag; true when the layer plays it.
  bool play();
  void pause();
  void stop();
  // The next play restarts from the beginning.
  bool stopped() const { return stopped_; }
  // The layer's own answer: CHANNEL_PLAYING, CHANNEL_PAUSED, CHANNEL_STOPPED.
  DWORD activity() const;
  Status status() const;
  bool loop() const { return loop_; }
  void setLoop(bool on) { loop_ = on; }

  // How modules sound: setModuleSound makes every module, loaded and to come, sound as
  // `choice` says, at once (the layer keeps it across its start, before the first load).
  const ModuleSoundChoice& moduleSound() const { return moduleSound_; }
  void setModuleSound(const ModuleSoundChoice& choice);

  // Volume 0..100. setVolume sets it on the channel, the one place the player does;
  // false, having set nothing, when nothing is loaded.
  std::uint16_t volume() const { return volume_; }
  bool setVolume(std::uint16_t volume);
  // Sets the channel to the volume the layer opens a channel at, as a file opened ahead
  // that followed another channel's volume while it was queued starts.
  void resetVolume();

  // Place and length as the position bar counts them: orders of a module, milliseconds of
  // the subsong that plays of a module of several (whose orders are the whole file's),
  // units of 1000 bytes of a stream. A stream that does not know its length yet has a
  // length longer than any position (lengthPending).
  std::int32_t position() const { return position_; }
  std::int32_t length() const { return length_; }
  bool lengthPending() const { return lengthPending_; }
  // Moves the track to `target`, a place in the layer's encoding (a module's order and
  // row, a stream's byte); the position shows that place whether or not the layer takes
  // it. False when nothing is loaded or the layer refuses.
  bool seekTo(DWORD target);
  // Moves the track to `position`, a place as the bar counts it.
  bool seekToBar(std::int32_t position);
  // The tick's reading of the place (and of a pending length): the module's place in the
  // layer's encoding, for its text; none for a stream or nothing loaded.
  std::optional<DWORD> readPosition();
  // The peak levels of what is heard now; -1 (a failed query) when nothing is loaded,
  // which is not asked: its failure costs the layer more than the rest of an idle tick.
  DWORD level() const;

  // The track on the desktop's clock: length and place in microseconds (a module's time
  // into the subsong that plays), and a move to a place so given (0..length). No length
  // when nothing is loaded or it is not known.
  std::optional<tavro::desktop::StreamFormat> streamFormat() const;
  std::optional<std::int64_t> lengthMicroseconds() const;
  std::int64_t positionMicroseconds() const;
  bool seekToMicroseconds(std::int64_t microseconds);

 private:
  friend class tavro::testing::PlaybackProbe;

  HMUSIC music_ = 0;    // loaded module, 0 when none
  HSTREAM stream_ = 0;  // loaded stream, 0 when none
  QString title_ = QStringLiteral(TAVRO_NAME_AND_VERSION);
  QString path_;
  int subsong_ = 0;
  int subsongCount_ = 1;
  DWORD subsongStart_ = 0;  // the place a Play from the beginning goes to
  std::uint16_t volume_ = 0;
  std::int32_t position_ = 0;
  std::int32_t length_ = 0;
  bool lengthPending_ = false;
  bool stopped_ = false;
  bool loop_ = false;
  ModuleSoundChoice moduleSound_;
  std::function<void()> shownChanged_;

  // The length as far as it is known; while it is not, the tick asks again.
  void readLength();
  // Names the sound in the desktop's mixer by the track's full title.
  void nameForMixer() const;
  // Whether the bar counts the subsong's time rather than the module's orders.
  bool barCountsTime() const { return music_ != 0 && subsongCount_ > 1; }
};

// What the bytes of the layer's stream `stream` are, as the layer counts them; none for a
// handle that is no stream.
std::optional<tavro::desktop::StreamFormat> streamFormatOf(DWORD stream);

}  // namespace tavro::player
