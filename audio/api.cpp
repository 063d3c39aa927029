// The 22 exported functions and the test seams. Each function runs the engine's work
// inside call(), which turns every failure (and any exception) into the error code that
// BASS_ErrorGetCode reports and the function's failure value: nothing crosses the C
// boundary.
#include <atomic>
#include <new>
#include <stdexcept>

#include "audio/extensions.h"
#include "audio/internal.h"
#include "audio/layer.h"
#include "audio/testing.h"

namespace tavro::audio {
namespace {

// The error code of the last call, per calling thread.
thread_local int t_lastError = AUDIO_OK;

// Test seams.
std::atomic<bool> g_versionOverridden{false};
std::atomic<DWORD> g_reportedVersion{AUDIO_VERSION_WORD};
// Read at each BASS_Init; the engine raises the failure after starting the decoder thread, so it
// runs through the same clean-up as a device that does not open.
std::atomic<bool> g_deviceOpenFails{false};

// The type of `failure` fixes the return type, hence casts such as DWORD(-1) at the callers. `fn`
// holds the engine() lookup too, so that what the lookup throws also becomes an error code.
template <typename T, typename Fn>
T call(T failure, Fn&& fn) noexcept {
  try {
    T result = fn();
    // Success overwrites an earlier code, so a failure's code must be read before the next call on
    // the same thread.
    t_lastError = AUDIO_OK;
    return result;
  } catch (const Failure& f) {
    t_lastError = f.code;
  } catch (const std::bad_alloc&) {
    t_lastError = AUDIO_ERR_MEMORY;
  } catch (...) {
    t_lastError = AUDIO_ERR_INTERNAL;
  }
  return failure;
}

// For functions whose work returns nothing: AUDIO_TRUE on success.
template <typename Fn>
BOOL callBool(Fn&& fn) noexcept {
  return call(AUDIO_FALSE, [&] {
    fn();
    return AUDIO_TRUE;
  });
}

Engine& engine() { return Engine::instance(); }

// The layer reads files only by path: from-memory loads and file sections are refused.
void checkFileArguments(BOOL mem, DWORD offset, DWORD length) {
  if (mem || offset != 0 || length != 0) fail(AUDIO_ERR_BAD_ARG);
}

}  // namespace
}  // namespace tavro::audio

using tavro::audio::call;
using tavro::audio::callBool;
using tavro::audio::engine;

extern "C" {

DWORD BASS_GetVersion(void) {
  return call(DWORD(0), [] {
    return tavro::audio::g_versionOverridden.load() ? tavro::audio::g_reportedVersion.load()
                                                    : AUDIO_VERSION_WORD;
  });
}

BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* /*win: no window is needed*/) {
  return callBool([&] { engine().openOutput(device, freq, flags, tavro::audio::g_deviceOpenFails.load()); });
}

BOOL BASS_Start(void) {
  return callBool([] { engine().startOutput(); });
}
BOOL BASS_Stop(void) {
  return callBool([] { engine().stopOutput(); });
}
BOOL BASS_Pause(void) {
  return callBool([] { engine().pauseOutput(); });
}
BOOL BASS_Free(void) {
  return callBool([] { engine().closeOutput(); });
}

// Does not go through call(), which would reset the code to AUDIO_OK: asking twice gives the same
// answer.
int BASS_ErrorGetCode(void) { return tavro::audio::t_lastError; }

HMUSIC BASS_MusicLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags) {
  return call(HMUSIC(0), [&] {
    tavro::audio::checkFileArguments(mem, offset, length);
    // A null path or an unknown flag is refused before the engine looks whether the output is
    // open, so it gives AUDIO_ERR_BAD_ARG even before BASS_Init.
    return engine().loadModule(static_cast<const char*>(file), flags);
  });
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags) {
  return call(HSTREAM(0), [&] {
    tavro::audio::checkFileArguments(mem, offset, length);
    if (flags != 0) tavro::audio::fail(AUDIO_ERR_BAD_ARG);
    return engine().openStream(static_cast<const char*>(file));
  });
}

const char* BASS_MusicGetName(HMUSIC handle) {
  return call(static_cast<const char*>(nullptr), [&] { return engine().moduleTitle(handle); });
}

DWORD BASS_MusicGetLength(HMUSIC handle, BOOL playlen) {
  // With `playlen`, 10 s at 44100 Hz give 10 * 44100 * 4 = 1764000. The engine caps longer results
  // at 0xFFFFFFFE, so that no play length equals the failure value.
  return call(DWORD(-1), [&] { return engine().moduleLength(handle, playlen != 0); });
}

DWORD BASS_StreamGetLength(HSTREAM handle) {
  return call(DWORD(-1), [&] { return engine().streamLength(handle); });
}

BOOL BASS_MusicFree(HMUSIC handle) {
  // The kind is checked with the handle: a stream's handle fails here with AUDIO_ERR_BAD_HANDLE
  // and the stream stays open.
  return callBool([&] { engine().freeChannel(handle, tavro::audio::Channel::Kind::Module); });
}

BOOL BASS_StreamFree(HSTREAM handle) {
  return callBool([&] { engine().freeChannel(handle, tavro::audio::Channel::Kind::Stream); });
}

// Order 3, row 16 is passed as MAKELONG(3, 16) = 0x00100003.
BOOL BASS_MusicPlayEx(HMUSIC handle, DWORD pos, int flags, BOOL reset) {
  return callBool([&] { engine().playModule(handle, pos, flags, reset != 0); });
}

BOOL BASS_StreamPlay(HSTREAM handle, BOOL flush, DWORD flags) {
  return callBool([&] { engine().playStream(handle, flush != 0, flags); });
}

DWORD BASS_ChannelIsActive(DWORD handle) {
  // A stale handle and an ended channel both give CHANNEL_STOPPED; only the error code tells them
  // apart.
  return call(DWORD(CHANNEL_STOPPED), [&] { return engine().channelState(handle); });
}

BOOL BASS_ChannelGetAttributes(DWORD handle, DWORD* freq, DWORD* volume, int* pan) {
  return callBool([&] { engine().channelSettings(handle, freq, volume, pan); });
}

BOOL BASS_ChannelSetAttributes(DWORD handle, int freq, int volume, int pan) {
  return callBool([&] { engine().changeChannelSettings(handle, freq, volume, pan); });
}

DWORD BASS_ChannelGetLevel(DWORD handle) {
  return call(DWORD(-1), [&] { return engine().channelLevel(handle); });
}

DWORD BASS_ChannelGetPosition(DWORD handle) {
  return call(DWORD(-1), [&] { return engine().channelPosition(handle); });
}

BOOL BASS_ChannelSetPosition(DWORD handle, DWORD pos) {
  // A stream's byte position is rounded down to a whole frame: in a stereo stream, byte 1003
  // becomes frame 1003 / 4 = 250, which is byte 1000.
  return callBool([&] { engine().seekChannel(handle, pos); });
}

BOOL AudioStreamGetFormat(HSTREAM handle, DWORD* rate, DWORD* channels) {
  return callBool([&] { engine().streamFormat(handle, rate, channels); });
}

BOOL AudioChannelQueueNext(HCHANNEL current, HCHANNEL next, DWORD flags) {
  // A `next` of 0 clears what was queued. A channel that already plays, or `current` itself, is
  // refused.
  return callBool([&] { engine().queueNext(current, next, flags); });
}

BOOL AudioChannelIsHeard(HCHANNEL handle) {
  return call(AUDIO_FALSE, [&] { return engine().channelHeard(handle) ? AUDIO_TRUE : AUDIO_FALSE; });
}

BOOL AudioSetMediaName(const char* name) {
  return callBool([&] { engine().setMediaName(name); });
}

BOOL AudioSetModuleSound(DWORD separationPercent, DWORD interpolationTaps, BOOL amigaResampler) {
  // Changes the modules already loaded and is kept for later loads. Separation goes up to 200, and
  // the taps must be 1, 2, 4 or 8.
  return callBool(
      [&] { engine().setModuleSound(separationPercent, interpolationTaps, amigaResampler != 0); });
}

DWORD AudioMusicGetSubsongCount(HMUSIC handle) {
  return call(DWORD(0), [&] { return engine().subsongCount(handle); });
}

BOOL AudioMusicSelectSubsong(HMUSIC handle, DWORD index) {
  return callBool([&] { engine().selectSubsong(handle, index); });
}

DWORD AudioMusicGetSubsong(HMUSIC handle) {
  return call(DWORD(-1), [&] { return engine().subsong(handle); });
}

BOOL AudioMusicGetSeconds(HMUSIC handle, double* seconds) {
  return callBool([&] {
    // Checked before the engine is asked; when the engine fails, the assignment is not reached and
    // the caller's value stays as it was.
    if (seconds == nullptr) tavro::audio::fail(AUDIO_ERR_BAD_ARG);
    *seconds = engine().musicSeconds(handle);
  });
}

BOOL AudioMusicSetSeconds(HMUSIC handle, double seconds) {
  // The engine refuses negative and NaN times, and times past the length when that was measured,
  // with AUDIO_ERR_POSITION.
  return callBool([&] { engine().seekMusicSeconds(handle, seconds); });
}

const char* AudioChannelGetInfo(HCHANNEL handle, const char* key) {
  // Kept per thread until its next call, as the text the caller reads.
  thread_local std::string info;
  return call(static_cast<const char*>(nullptr), [&] {
    engine().channelInfo(handle, key, info);
    return info.c_str();
  });
}

}  // extern "C"

namespace tavro::audio::testing {

void SetReportedVersion(std::optional<DWORD> version) {
  // The version is stored before the flag, so a reader that sees the flag newly set gets the new
  // version. When the override is removed, a reader that still sees the flag set gets
  // AUDIO_VERSION_WORD, the right answer too.
  g_reportedVersion.store(version.value_or(AUDIO_VERSION_WORD));
  g_versionOverridden.store(version.has_value());
}

void SetDeviceOpenFails(bool fails) { g_deviceOpenFails.store(fails); }

bool Mix(std::int16_t* out, int frames) {
  try {
    // Works only on an output opened with AUDIO_DEVICE_NONE, else returns false. `out` takes 2 *
    // `frames` samples; long requests are mixed in blocks, with streams decoded on this thread
    // before each. The last error code is left alone.
    return Engine::instance().mixForTest(out, frames, false);
  } catch (...) {
    return false;
  }
}

bool MixCallback(std::int16_t* out, int frames) {
  try {
    // All the frames go through as one device callback, so a count above the engine's device
    // buffer is refused rather than split.
    return Engine::instance().mixForTest(out, frames, true);
  } catch (...) {
    return false;
  }
}

}  // namespace tavro::audio::testing
