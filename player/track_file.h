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
};

// `path` is the file name's own bytes.
OpenedTrack openTrackFile(const QByteArray& path);

}  // namespace tavro::player
