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

// With AudioChannelQueueNext: the queued channel takes the current one's volume at once
// and each time it changes until it starts, so that the two sound alike across the seam
// and a change of volume is one change of the output's.
constexpr DWORD QUEUE_FLAG_SAME_VOLUME = 0x10000;

// Queues `next` (a loaded channel that does not play) to start when `current` ends: at the
// frame after its last, in the same mix, with no silence between, looping with
// PLAY_FLAG_LOOP in `flags` (and keeping `current`'s volume with QUEUE_FLAG_SAME_VOLUME), from where `next`
// is placed (a module at the start of the subsong chosen for it). `current` keeps its
// own loop flag: a looping current never ends. `next` 0 clears what was queued. A queued channel that is
// freed is no longer queued. Fails with AUDIO_ERR_BAD_HANDLE for a handle that is not a channel and with
// AUDIO_ERR_BAD_ARG for a `next` that plays or is `current`, or an unknown flag.
BOOL AudioChannelQueueNext(HCHANNEL current, HCHANNEL next, DWORD flags);

// Whether the first frame the channel gave since it was last started or placed is heard
// now (at the speaker, as far as the output can tell): a queued track's start, once it
// has begun. False, with no error, before that; false with AUDIO_ERR_BAD_HANDLE for a
// handle that is not a channel.
BOOL AudioChannelIsHeard(HCHANNEL handle);

// The name the desktop's mixer shows for the player's sound, beside the player's own: the
// title of the track that plays (zero-terminated UTF-8, an empty one for none). Kept for
// the outputs opened later too.
BOOL AudioSetMediaName(const char* name);

// How every module sounds, those loaded now and those loaded later: the stereo separation
// in percent (0 mono .. 200; 100 as libopenmpt plays by default), the taps of the
// interpolation filter (1 none, 2 linear, 4 cubic, 8 sinc, the default), and libopenmpt's
// emulation of the Amiga's resampler for the formats it applies to. Heard from the next
// mix on. Fails with AUDIO_ERR_BAD_ARG for a value outside those, changing nothing.
BOOL AudioSetModuleSound(DWORD separationPercent, DWORD interpolationTaps, BOOL amigaResampler);

// The number of subsongs of a module: 1 for a module of one song. 0 with
// AUDIO_ERR_BAD_HANDLE for anything but a module.
DWORD AudioMusicGetSubsongCount(HMUSIC handle);
// Makes subsong `index` (from 0; a module loads at 0) the song the module plays, placed at
// its start: what it plays ends where that subsong does, BASS_MusicGetLength's play
// length is the subsong's, and a loop loops it. A playing module goes on from there at
// once, as after a seek. Fails with AUDIO_ERR_BAD_ARG for an index past the last.
BOOL AudioMusicSelectSubsong(HMUSIC handle, DWORD index);
// The subsong a module plays.
DWORD AudioMusicGetSubsong(HMUSIC handle);

// A module's place in time, as BASS_ChannelGetPosition tells its order and row: the
// seconds into the subsong it plays that are heard now (as libopenmpt counts them along
// the song, its jumps followed). Fails with AUDIO_ERR_BAD_HANDLE for anything but a module.
BOOL AudioMusicGetSeconds(HMUSIC handle, double* seconds);
// Moves a module to `seconds` into the subsong it plays, as BASS_ChannelSetPosition moves
// it to an order and row: playing or not, it goes on from there. Fails with
// AUDIO_ERR_POSITION for a time before the song's start or past its play length.
BOOL AudioMusicSetSeconds(HMUSIC handle, double seconds);

// Words about a loaded channel, as UTF-8: valid until this thread's next call of this
// function. An empty text where the file says nothing; null with AUDIO_ERR_BAD_ARG for a
// key this kind of channel does not know. Keys:
// - modules: "title", "artist", "tracker", "format" (the format's long name), "type" (its
//   short name, e.g. "xm"), "date", "message" (the song message, lines ending in '\n'),
//   "channels", "orders", "patterns", "subsongs", "seconds" (the subsong's length),
//   "instruments" and "samples" (their names, one per line);
// - streams: "format" (the container's name), "encoding" (the samples' coding),
//   "rate", "channels", "bits" (0 where the coding has no fixed width), "seconds",
//   and the tags "title", "artist", "album", "date", "comment", "genre", "track",
//   "copyright", "software".
const char* AudioChannelGetInfo(HCHANNEL handle, const char* key);

}  // extern "C"
