// What the player needs of the playback layer beyond its 22 functions (audio/layer.h): a
// stream's format, a next track queued for a seamless change, and the name the desktop's
// mixer shows for the player's sound. Same rules as the 22: called from the GUI thread,
// no exception leaves them, a failure sets the code BASS_ErrorGetCode reports.
#pragma once

#include "audio/layer.h"

extern "C" {

// The stream's own sample rate in Hz and channel count: what its bytes in
// BASS_StreamGetLength and BASS_ChannelGetPosition are counted in. Either pointer may be
// null. Fails with AUDIO_ERR_BAD_HANDLE for anything but a stream.
BOOL AudioStreamGetFormat(HSTREAM handle, DWORD* rate, DWORD* channels);

}  // extern "C"
