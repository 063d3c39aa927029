// How a file becomes a channel of the layer: opened as a tracker module, else as a sample
// stream, with the flags every load uses. The load (track_loading.cpp) and the start-up's
// reading ahead of the command line's track (output_opening.cpp) open files this way.
#pragma once

#include <QByteArray>

#include "audio/layer.h"

namespace tavro::player {

// The channel of a track that is a module or a stream, never both: the one handle that is
// not 0, or 0 for neither.
constexpr DWORD channelOf(HMUSIC music, HSTREAM stream) { return music + stream; }

struct OpenedTrack {
  HMUSIC music = 0;
  HSTREAM stream = 0;
  DWORD channel() const { return channelOf(music, stream); }
  // The layer's error codes of the two attempts (the stream's is tried only when the
  // module's failed); read on the thread that opened the file.
  int moduleError = AUDIO_OK;
  int streamError = AUDIO_OK;
  // Where a module's subsong starts, in the layer's encoding of a place: the place a Play
  // from the beginning goes to (0 for the first subsong, which a module loads at).
  DWORD subsongStart = 0;
};

// `path` is the file name's own bytes.
OpenedTrack openTrackFile(const QByteArray& path);
// Opens `path` as openTrackFile does and, for a module of more than `subsong` subsongs,
// makes subsong `subsong` the song it plays; a file with fewer opens as it is.
OpenedTrack openTrackFile(const QByteArray& path, int subsong);

}  // namespace tavro::player
