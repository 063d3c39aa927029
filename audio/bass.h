// The playback layer's public interface: 22 C-style functions that open tracker modules
// and sample streams, play one or more channels through the default output device and
// answer level and position queries. The player calls nothing else of audio/.
//
// Threading contract
// - Every function may be called from one application thread (the GUI thread). Calls
//   from several application threads at once are serialised internally but are not
//   part of the contract.
// - Mixing runs on SDL's audio callback thread. A call never races with it: shared
//   state is guarded by one lock, held only to read or set a few fields, so no call
//   waits longer than one block of mixing. Files are read and parsed outside that lock;
//   the callback never touches a file.
// - No exception leaves any function: each one catches, stores an error code that
//   BASS_ErrorGetCode reports and returns its failure value.
//
// Handles
// A channel handle is a non-zero 32-bit number, unique for the run (a freed handle is
// never handed out again). Calls on handle 0 or on a stale handle fail with
// AUDIO_ERR_BAD_HANDLE and change nothing.
#pragma once

#include <cstdint>

extern "C" {

using DWORD = std::uint32_t;    // unsigned 32-bit value
using WORD = std::uint16_t;     // unsigned 16-bit value
using BOOL = int;               // 0 is false, anything else true
using HMUSIC = DWORD;           // handle of a module channel
using HSTREAM = DWORD;          // handle of a stream channel
using HCHANNEL = DWORD;         // handle of either kind of channel

constexpr BOOL AUDIO_FALSE = 0;  // false result or argument
constexpr BOOL AUDIO_TRUE = 1;   // true result or argument

// Builds a 32-bit value from a low and a high word.
constexpr DWORD MAKELONG(WORD low, WORD high) { return DWORD(low) | (DWORD(high) << 16); }
// The low word of a 32-bit value.
constexpr WORD LOWORD(DWORD v) { return WORD(v & 0xFFFFu); }
// The high word of a 32-bit value.
constexpr WORD HIWORD(DWORD v) { return WORD(v >> 16); }

// Version word reported by BASS_GetVersion: major 1 in the low word, minor 2 in the high.
constexpr DWORD AUDIO_VERSION_WORD = MAKELONG(1, 2);

// Device numbers for BASS_Init.
constexpr int AUDIO_DEVICE_DEFAULT = -1;  // the system's default output device
constexpr int AUDIO_DEVICE_NONE = 0;      // no device: channels advance only through the test mixer

// Flags of BASS_MusicLoad.
constexpr DWORD MUSIC_FLAG_RAMP = 0x1;        // soften volume changes (libopenmpt's volume ramping on)
constexpr DWORD MUSIC_FLAG_SURROUND = 0x200;  // surround: libopenmpt has no such mode; accepted, no effect
constexpr DWORD MUSIC_FLAG_CALCLEN = 0x2000;  // measure the play length while loading
// Flag of BASS_MusicPlayEx and BASS_StreamPlay.
constexpr DWORD PLAY_FLAG_LOOP = 4;           // loop the track forever

// Results of BASS_ChannelIsActive.
constexpr DWORD CHANNEL_STOPPED = 0;  // not playing: never started, ended, stopped by BASS_Stop, or no such handle
constexpr DWORD CHANNEL_PLAYING = 1;  // playing and audible
constexpr DWORD CHANNEL_PAUSED = 2;   // started, but the whole output is paused

// Error codes reported by BASS_ErrorGetCode, one per kind of failure.
enum AudioError : int {
  AUDIO_OK = 0,             // the last call succeeded
  AUDIO_ERR_NOT_INIT,       // 1: the output has not been opened (BASS_Init) yet
  AUDIO_ERR_ALREADY_INIT,   // 2: BASS_Init called again without BASS_Free
  AUDIO_ERR_NO_DEVICE,      // 3: no output device could be opened
  AUDIO_ERR_BAD_DEVICE,     // 4: the device number is not valid
  AUDIO_ERR_BAD_ARG,        // 5: an argument is invalid (null path, from-memory, unknown flags)
  AUDIO_ERR_BAD_HANDLE,     // 6: the handle is 0, stale or of the wrong kind
  AUDIO_ERR_FILE_OPEN,      // 7: the file could not be opened or read
  AUDIO_ERR_FILE_FORMAT,    // 8: the file's contents are not a format this layer plays
  AUDIO_ERR_FILE_TOO_BIG,   // 9: the file is larger than the layer accepts
  AUDIO_ERR_POSITION,       // 10: the position lies outside the track
  AUDIO_ERR_NOT_PLAYING,    // 11: the channel does not play (level query)
  AUDIO_ERR_MEMORY,         // 12: out of memory
  AUDIO_ERR_INTERNAL,       // 13: anything else
  AUDIO_ERR_NO_CHANNEL,     // 14: too many channels are open (or the run used up its handles)
  AUDIO_ERR_NO_LENGTH,      // 15: the play length was not measured at load (no MUSIC_FLAG_CALCLEN)
  AUDIO_ERR_NOT_SUPPORTED,  // 16: the layer cannot do that (changing a channel's frequency)
};

// 1. The layer's version word, AUDIO_VERSION_WORD.
DWORD BASS_GetVersion(void);
// 2. Opens output `device` (-1 default, 0 none) at `freq` Hz, stereo; `flags` must be 0;
//    `win` is the owner window and is not used. Non-zero on success.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win);
// 3. Starts or resumes the whole output. Non-zero on success.
BOOL BASS_Start(void);
// 4. Stops the whole output: every playing channel stops where it is (not active).
BOOL BASS_Stop(void);
// 5. Pauses the whole output; BASS_Start resumes every channel where it was.
BOOL BASS_Pause(void);
// 6. Frees every channel and closes the output.
BOOL BASS_Free(void);
// 7. The error code (AudioError) of the last call made on this thread; 0 after a success.
int BASS_ErrorGetCode(void);

// 8. Opens a module file (`mem` must be false: `file` is a zero-terminated UTF-8 path;
//    `offset` and `length` 0 read the whole file). 0 when it is not a module.
HMUSIC BASS_MusicLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags);
// 9. Opens a sample stream file (same arguments; `flags` 0). 0 on failure.
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags);
// 10. The module's own title, zero-terminated UTF-8, possibly empty; null on failure.
//     Valid until the module is freed.
const char* BASS_MusicGetName(HMUSIC handle);
// 11. The number of orders of the module (`playlen` false); with `playlen` true its play
//     length in bytes of 16-bit stereo at the output rate. (DWORD)-1 on failure.
DWORD BASS_MusicGetLength(HMUSIC handle, BOOL playlen);
// 12. The stream's length in bytes, decoded as 16-bit samples at its own rate and
//     channel count. (DWORD)-1 on failure.
DWORD BASS_StreamGetLength(HSTREAM handle);
// 13. Frees a module; a playing one stops at once. Non-zero on success.
BOOL BASS_MusicFree(HMUSIC handle);
// 14. Frees a stream; a playing one stops at once. Non-zero on success.
BOOL BASS_StreamFree(HSTREAM handle);
// 15. Plays a module from `pos` (order in the low word, row in the high word), looping
//     with PLAY_FLAG_LOOP in `flags`; `reset` clears the playback state as a fresh load.
BOOL BASS_MusicPlayEx(HMUSIC handle, DWORD pos, int flags, BOOL reset);
// 16. Plays a stream, from its start when `flush` is true, looping with PLAY_FLAG_LOOP.
BOOL BASS_StreamPlay(HSTREAM handle, BOOL flush, DWORD flags);
// 17. One of CHANNEL_*; CHANNEL_STOPPED for handle 0 or a stale handle.
DWORD BASS_ChannelIsActive(DWORD handle);
// 18. The channel's frequency in Hz, volume 0..100 and panning -100..100; any pointer may
//     be null. A new channel has volume 100 and panning 0.
BOOL BASS_ChannelGetAttributes(DWORD handle, DWORD* freq, DWORD* volume, int* pan);
// 19. Sets frequency (-1 leaves it), volume 0..100 (-1 leaves it) and panning -100..100
//     (-101 leaves it). The volume scales what the channel adds to the mix.
BOOL BASS_ChannelSetAttributes(DWORD handle, int freq, int volume, int pan);
// 20. Peak of what is audible now, 0..128 per side: left in the low word, right in the
//     high word. (DWORD)-1 when the channel does not play or the handle is not valid.
DWORD BASS_ChannelGetLevel(DWORD handle);
// 21. Module: order in the low word, row in the high word. Stream: bytes decoded as
//     16-bit samples at its own rate and channel count. (DWORD)-1 on failure.
DWORD BASS_ChannelGetPosition(DWORD handle);
// 22. Moves the channel to `pos`, in the encoding of BASS_ChannelGetPosition.
BOOL BASS_ChannelSetPosition(DWORD handle, DWORD pos);

}  // extern "C"
