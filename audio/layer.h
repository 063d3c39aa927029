// The playback layer's public interface: 22 C-style functions that open tracker modules
// and sample streams, play one or more channels through the default output device and
// answer level and position queries. The player calls nothing else of audio/.
//
// Threading contract
// - Every function may be called from one application thread (the GUI thread). Before
//   that thread's first call, one other thread may call BASS_GetVersion, BASS_Init,
//   BASS_MusicLoad, BASS_StreamCreateFile, the free functions and BASS_ErrorGetCode
//   (the player opens the output and its first track while its window is built); calls
//   from several threads at once are serialised internally.
// - Mixing runs on the output's own thread, in mixes of two blocks of at most 1024
//   frames. On the desktop's sound server (libpulse, chosen when BASS_Init's device is
//   -1 and SDL_AUDIODRIVER is unset or empty) the server asks for a mix at a time and
//   keeps about five blocks ahead of the speaker; Pause and Stop cork its stream, and a
//   seek, Stop, a channel started anew and a playing channel freed drop what it holds,
//   so what a call changes is heard at once; a volume change is the stream's volume on
//   the server while the loudest channel sets it. On SDL (no sound server, or
//   SDL_AUDIODRIVER set) one callback fills a device buffer of four mixes, and what a
//   call changes is heard from the next mix on. A mix holds the layer's one lock and
//   lets it go between mixes; a call holds it only to read or set a few fields, so it
//   waits at most for one mix. Files are read and parsed outside that lock; the mixer
//   never touches a file and never allocates. Streams are decoded ahead by a decoder
//   thread of the layer's own.
// - Level and position are those of the block at the speaker now, as the output's
//   timing tells (the server's latency, or the device buffer's pace).
// - Without a device (BASS_Init with device 0) nothing mixes by itself: a test mixes
//   through testing::Mix (audio/testing.h), which also decodes what streams need.
// - No exception leaves any function: each one catches, stores an error code that
//   BASS_ErrorGetCode reports and returns its failure value.
//
// Handles
// A channel handle is a non-zero 32-bit number, unique for the run (a freed handle is
// never handed out again). Calls on handle 0 or on a stale handle fail with
// AUDIO_ERR_BAD_HANDLE and change nothing. Handles stay below 0x80000000, so they are
// positive as signed 32-bit numbers, and module and stream handles never coincide.
//
// Output and channel states
// BASS_Init leaves the output started. BASS_Pause pauses it: playing channels hold
// their places and report CHANNEL_PAUSED. BASS_Stop pauses it and stops every channel
// (CHANNEL_STOPPED, places kept). BASS_Start restarts the output: paused channels go on
// where they were, at the very next frame; stopped ones stay stopped until they are
// played again.
// The output is at rest while nothing plays: with nothing loaded, paused, stopped or
// every track at its end, the sound server's stream is corked once what was queued is
// heard, and SDL's device is closed once what it was given is heard (it keeps no stream
// on the sound server then); either wakes with the first channel that plays. The
// device BASS_Init opens is kept half a second for a first channel to play on it. Either
// way the device's first callback waits until a channel plays and the streams that play
// have its frames decoded, so the first sound it gives is the track's. A device the system loses (the sound
// server went away) is opened again, tried once a second; meanwhile the tracks go on unheard.
#pragma once

#include <cstdint>

extern "C" {

using DWORD = std::uint32_t;  // unsigned 32-bit value
using WORD = std::uint16_t;   // unsigned 16-bit value
using BOOL = int;             // 0 is false, anything else true
using HMUSIC = DWORD;         // handle of a module channel
using HSTREAM = DWORD;        // handle of a stream channel
using HCHANNEL = DWORD;       // handle of either kind of channel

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
constexpr DWORD PLAY_FLAG_LOOP = 4;  // loop the track forever

// Results of BASS_ChannelIsActive.
constexpr DWORD CHANNEL_STOPPED = 0;  // not playing: never started, ended, stopped, freed or no such handle
constexpr DWORD CHANNEL_PLAYING = 1;  // playing and audible
constexpr DWORD CHANNEL_PAUSED = 2;   // started, but the whole output is paused

// What BASS_StreamGetLength reports for a stream whose file does not tell its length,
// until it has been decoded to its end.
constexpr DWORD AUDIO_LENGTH_UNKNOWN = 0xFFFFFFFEu;

// Error codes reported by BASS_ErrorGetCode, one per kind of failure.
enum AudioError : int {
  AUDIO_OK = 0,                // the last call succeeded
  AUDIO_ERR_NOT_INIT,          // 1: the output has not been opened (BASS_Init) yet
  AUDIO_ERR_ALREADY_INIT,      // 2: BASS_Init called again without BASS_Free
  AUDIO_ERR_NO_DEVICE,         // 3: no output device could be opened
  AUDIO_ERR_BAD_DEVICE,        // 4: the device number is not valid
  AUDIO_ERR_BAD_ARG,           // 5: an argument is invalid (null path, from-memory, unknown flags)
  AUDIO_ERR_BAD_HANDLE,        // 6: the handle is 0, stale or of the wrong kind
  AUDIO_ERR_FILE_OPEN,         // 7: the file could not be opened or read
  AUDIO_ERR_FILE_FORMAT,       // 8: the file's contents are not a format this layer plays
  AUDIO_ERR_FILE_TOO_BIG,      // 9: the file is larger than the layer accepts
  AUDIO_ERR_POSITION,          // 10: the position lies outside the track
  AUDIO_ERR_NOT_PLAYING,       // 11: the channel does not play (level query)
  AUDIO_ERR_MEMORY,            // 12: out of memory (a load or a play needed more than the system gave)
  AUDIO_ERR_INTERNAL,          // 13: anything else
  AUDIO_ERR_NO_CHANNEL,        // 14: too many channels are open (or the run used up its handles)
  AUDIO_ERR_NO_LENGTH,         // 15: the play length was not measured at load (no MUSIC_FLAG_CALCLEN)
  AUDIO_ERR_NOT_SUPPORTED,     // 16: the layer cannot do that (changing a channel's frequency)
  AUDIO_ERR_MODULE_TOO_LARGE,  // 17: a module file larger than the layer reads (64 MiB)
};

// 1. The layer's version word, AUDIO_VERSION_WORD (a test may replace it, testing.h).
DWORD BASS_GetVersion(void);
// 2. Opens output `device` (-1 the default, 0 none, n >= 1 SDL's n-th output) at `freq`
//    Hz (8000..192000), stereo, 16-bit, and starts it; `flags` must be 0; `win` is the
//    owner window and is not used. Non-zero on success; AUDIO_ERR_NO_DEVICE when no
//    device opens (the device is opened to find out, and closes unless a channel plays
//    within half a second).
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win);
// 3. Starts or resumes the whole output. Non-zero on success.
BOOL BASS_Start(void);
// 4. Stops the whole output: every channel stops where it is (CHANNEL_STOPPED).
BOOL BASS_Stop(void);
// 5. Pauses the whole output; BASS_Start resumes every channel where it was.
BOOL BASS_Pause(void);
// 6. Frees every channel and closes the output.
BOOL BASS_Free(void);
// 7. The error code (AudioError) of the last call made on this thread (the code is kept
//    per thread); 0 after a success. Asking does not change it.
int BASS_ErrorGetCode(void);

// 8. Opens a module file: any format libopenmpt reads. `mem` must be false (`file` is a
//    zero-terminated UTF-8 path) and `offset` and `length` 0 (the whole file); `flags`
//    are MUSIC_FLAG_*. The file is read whole, so a module over 64 MiB is refused
//    (AUDIO_ERR_MODULE_TOO_LARGE); its first bytes decide, without reading the rest,
//    whether it is a module at all. 0 when it is not a module (AUDIO_ERR_FILE_FORMAT),
//    cannot be read (AUDIO_ERR_FILE_OPEN) or there is not memory enough for it
//    (AUDIO_ERR_MEMORY). The new channel is stopped at the module's start, volume 100,
//    panning 0. The layer keeps no copy of the file.
HMUSIC BASS_MusicLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags);
// 9. Opens a sample stream file: any file libsndfile reads by its header (wav of every
//    common encoding, mp1, mp2, mp3, flac, ogg, opus, ...) of 1000..768000 Hz from which
//    at least one frame decodes; headerless data is refused. Same arguments as
//    BASS_MusicLoad; `flags` must be 0. 0 on failure. Mono plays on both sides; of more
//    than two channels the first two play.
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags);
// 10. The module's own title, zero-terminated UTF-8, possibly empty; null on failure.
//     Valid until the module is freed.
const char* BASS_MusicGetName(HMUSIC handle);
// 11. The number of orders of the module (`playlen` false); with `playlen` true its play
//     length in bytes of 16-bit stereo at the output rate, measured at load, which needs
//     MUSIC_FLAG_CALCLEN (else AUDIO_ERR_NO_LENGTH). (DWORD)-1 on failure.
DWORD BASS_MusicGetLength(HMUSIC handle, BOOL playlen);
// 12. The stream's length in bytes, decoded as 16-bit samples at its own rate and
//     channel count: frames x channels x 2. A file that does not tell its length (an Ogg
//     cut short, a FLAC header without a sample count, an mp3 whose frame count is
//     damaged) plays all the same and reports AUDIO_LENGTH_UNKNOWN until the stream has
//     been decoded to its end (played or sought there), then its length. Streams whose
//     known length does not fit in 32 bits are refused when opened. (DWORD)-1 on failure.
DWORD BASS_StreamGetLength(HSTREAM handle);
// 13. Frees a module; a playing one stops at once (waiting at most for the callback
//     that is mixing). Non-zero on success.
BOOL BASS_MusicFree(HMUSIC handle);
// 14. Frees a stream; a playing one stops at once. Non-zero on success.
BOOL BASS_StreamFree(HSTREAM handle);
// 15. Plays a module from `pos` (order in the low word, row in the high word; a place
//     the module does not have fails with AUDIO_ERR_POSITION). With PLAY_FLAG_LOOP in
//     `flags` it repeats forever; without, the channel stops at the song's end. `reset`
//     starts over from the song's initial state (tempo, volumes, every channel) as a new
//     load would, without reading the file again. Without it, played while playing at
//     the place where it is, it goes on untouched and only takes the new loop flag.
BOOL BASS_MusicPlayEx(HMUSIC handle, DWORD pos, int flags, BOOL reset);
// 16. Plays a stream, from its start when `flush` is true (or when it has played to its
//     end), else from where it is; looping with PLAY_FLAG_LOOP. A new loop flag given to
//     a playing stream holds from the next end of the stream on.
BOOL BASS_StreamPlay(HSTREAM handle, BOOL flush, DWORD flags);
// 17. One of CHANNEL_*; CHANNEL_STOPPED for handle 0 or a stale handle.
DWORD BASS_ChannelIsActive(DWORD handle);
// 18. The channel's frequency in Hz (a module: the output rate; a stream: its own rate),
//     volume 0..100 and panning -100..100; any pointer may be null. A new channel has
//     volume 100 and panning 0.
BOOL BASS_ChannelGetAttributes(DWORD handle, DWORD* freq, DWORD* volume, int* pan);
// 19. Sets frequency (-1 leaves it), volume 0..100 (-1 leaves it) and panning -100..100
//     (-101 leaves it). The volume scales what the channel adds to the mix linearly;
//     panning attenuates the other side (balance). The layer plays every channel at its
//     own rate: a different frequency fails with AUDIO_ERR_NOT_SUPPORTED. Values out of
//     range fail with AUDIO_ERR_BAD_ARG; a failed call changes nothing.
BOOL BASS_ChannelSetAttributes(DWORD handle, int freq, int volume, int pan);
// 20. Peak of what is audible now, 0..128 per side: left in the low word, right in the
//     high word. It is the peak of the block of at most 1024 frames at the speaker now,
//     after volume and panning; 0 once a pause is heard. (DWORD)-1 when the channel
//     does not play or the handle is not valid.
DWORD BASS_ChannelGetLevel(DWORD handle);
// 21. Module: order in the low word, row in the high word. Stream: bytes decoded as
//     16-bit samples at its own rate and channel count. The place of the frame at the
//     speaker now (it never steps back but by a seek), or where the last seek put it. (DWORD)-1 on failure.
DWORD BASS_ChannelGetPosition(DWORD handle);
// 22. Moves the channel to `pos`, in the encoding of BASS_ChannelGetPosition: an order
//     and row the module has, or a byte up to the stream's length (rounded down to a
//     frame; while the length is unknown any byte, and a stream sought past its end
//     ends). Else AUDIO_ERR_POSITION. Playing or not, the channel goes on from there.
BOOL BASS_ChannelSetPosition(DWORD handle, DWORD pos);

}  // extern "C"
