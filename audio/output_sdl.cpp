// The output device: SDL2's audio subsystem, opened stereo 16-bit at the mixing rate.
// SDL's audio thread calls back into the engine's mixer for every device buffer. The
// engine's output thread owns the device (from Init on, which opens the first): it opens
// it when a channel plays, closes it when none has played for a moment (SDL feeds a paused
// device silence, which keeps the sound server's stream running), and opens it again when
// SDL loses it. A device's first callback waits for the music, so that the first buffer
// it writes is the track's.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "audio/internal.h"
#include "audio/output_setup.h"

namespace tavro::audio {
namespace {

using Clock = std::chrono::steady_clock;
// How often the output thread asks SDL whether the device is still there.
constexpr auto kLossCheck = std::chrono::milliseconds(500);
// How often a lost device is tried again.
constexpr auto kReopenInterval = std::chrono::seconds(1);
// How long the device stays open once nothing plays: what was mixed before is heard to
// its end (a device buffer here, kDeviceFrames, and up to as much in the sound server),
// and a pause undone at once does not reopen it.
constexpr auto kLinger = std::chrono::milliseconds(400);

void SDLCALL Callback(void* user, Uint8* stream, int len) {
  static_cast<Engine*>(user)->mixFromDevice(reinterpret_cast<std::int16_t*>(stream), len / 4);
}

int initSdl(Uint32 subsystems) {
  // SDL only plays sound here: SIGINT and SIGTERM stay the program's own, so that the
  // player ends when it is told to.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // What the desktop's mixer shows of the stream on a sound server: the player's name and
  // what kind of sound it is.
  SDL_SetHint(SDL_HINT_APP_NAME, "Tavro");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tavro");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "music");
  return SDL_InitSubSystem(subsystems);
}

}  // namespace

void connectOutputToSessionBusBeforeThreads() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return;
  // Every initialisation of SDL's, of no subsystem too, first connects to the bus, or
  // finds out for good that there is none.
  initSdl(0);
}

void releaseOutputStateOfThisThread() { SDL_TLSCleanup(); }

void setSdlStreamName(const std::string& name) {
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, name.empty() ? nullptr : name.c_str());
}

SdlAudio::SdlAudio() {
  if (initSdl(SDL_INIT_AUDIO) != 0) fail(AUDIO_ERR_NO_DEVICE);
}

SdlAudio::~SdlAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

std::unique_ptr<SdlOutput> SdlOutput::open(int device, int rate, Engine* engine, int frames) {
  const char* name = nullptr;  // the default device
  if (device >= 1) {
    if (device > SDL_GetNumAudioDevices(0)) fail(AUDIO_ERR_BAD_DEVICE);
    name = SDL_GetAudioDeviceName(device - 1, 0);
  }
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  // Two mixes per device buffer: on a sound server SDL's thread wakes several times for
  // every buffer, each wake-up costing more than a module's mixing, so a larger buffer
  // saves more than it costs in latency.
  want.samples = Uint16(frames);
  want.callback = Callback;
  want.userdata = engine;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts if the device wants another format.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
  if (id == 0) fail(AUDIO_ERR_NO_DEVICE);
  SDL_PauseAudioDevice(id, 0);
  return std::unique_ptr<SdlOutput>(new SdlOutput(id));
}

SdlOutput::~SdlOutput() { SDL_CloseAudioDevice(id_); }

bool SdlOutput::lost() const { return SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED; }

std::unique_ptr<SdlOutput> Engine::openDevice(int frames, Clock::duration wait) {
  {
    // SDL may call back before open returns: the hold is in place first.
    std::lock_guard guard(lock_);
    holdFirstCallback_ = true;
    holdUntil_ = Clock::now() + wait;
  }
  try {
    return SdlOutput::open(device_, int(rate_), this, frames);
  } catch (...) {
    std::lock_guard guard(lock_);
    holdFirstCallback_ = false;
    throw;
  }
}

void Engine::closeDevice(std::unique_ptr<SdlOutput>& output) {
  if (!output) return;
  {
    std::lock_guard guard(lock_);
    holdFirstCallback_ = false;
  }
  firstSoundWake_.notify_all();
  output.reset();  // SDL waits for the callback to return
}

void Engine::awaitFirstSound_locked(std::unique_lock<std::mutex>& guard, int frames) {
  bool decoding = false;
  while (holdFirstCallback_ && Clock::now() < holdUntil_) {
    if (!wantsOutput_locked()) {
      firstSoundWake_.wait_until(guard, holdUntil_);  // a Play or a Start wakes it
      continue;
    }
    const bool ready = std::all_of(decodeList_.begin(), decodeList_.end(), [&](const auto& stream) {
      return !stream->playing.load() || stream->ready_locked(frames);
    });
    if (ready) break;
    if (!decoding) {
      decoding = true;
      holdUntil_ = std::min(holdUntil_, Clock::now() + kFirstDecodeWait);
    }
    // The decoder, woken by the Play, fills the rings meanwhile (it takes the lock only
    // for a moment, which the wait lets go).
    firstSoundWake_.wait_for(guard, std::chrono::milliseconds(1));
  }
  holdFirstCallback_ = false;
}

void Engine::startOutputThread(std::unique_ptr<SdlAudio> audio, std::unique_ptr<SdlOutput> output) {
  {
    std::lock_guard guard(outputLock_);
    outputQuit_ = false;
    outputKick_ = false;
  }
  outputThread_ = std::thread([this, audio = std::move(audio), output = std::move(output)]() mutable {
    outputLoop(std::move(audio), std::move(output));
  });
}

void Engine::stopOutputThread() {
  {
    std::lock_guard guard(outputLock_);
    outputQuit_ = true;
    outputWake_.notify_all();
  }
  if (outputThread_.joinable()) outputThread_.join();
}

void Engine::kickOutput() {
  {
    std::lock_guard guard(outputLock_);
    outputKick_ = true;
    outputWake_.notify_all();
  }
  firstSoundWake_.notify_all();  // a first callback that waits looks again
}

bool Engine::wantsOutput_locked() const {
  if (!running_.load()) return false;
  for (int i = 0; i < mixCount_; ++i) {
    if (mixList_[std::size_t(i)]->playing.load()) return true;
  }
  return false;
}

void Engine::outputLoop(std::unique_ptr<SdlAudio> audio, std::unique_ptr<SdlOutput> output) {
  // While no device opens the tracks go on at the device's pace, unheard, as SDL keeps
  // them going on a lost device: the player's time keeps running.
  std::vector<std::int16_t> unheard(std::size_t(kDeviceFrames) * 2);
  const auto bufferTime = std::chrono::microseconds(std::int64_t(kDeviceFrames) * 1000000 / rate_);
  // Init's device waits a moment for a first channel to play; later, once nothing plays,
  // the device closes a little after the last sound.
  auto closeAt = Clock::now() + kFirstPlayWait;
  bool wanted = false;
  auto nextTry = Clock::now(), nextMix = Clock::now();
  std::unique_lock guard(outputLock_);
  const auto waitUntil = [&](Clock::time_point t) {
    outputWake_.wait_until(guard, t, [this] { return outputKick_ || outputQuit_; });
  };
  while (!outputQuit_) {
    outputKick_ = false;
    guard.unlock();
    const bool wasWanted = wanted;
    {
      std::lock_guard engine(lock_);
      wanted = wantsOutput_locked();
    }
    const auto now = Clock::now();
    if (wanted && !wasWanted) nextTry = nextMix = now;  // a channel plays: open at once
    if (!wanted && wasWanted) closeAt = now + kLinger;
    if (output && output->lost()) {
      // SDL will not come back to it: close it and let SDL's driver go, so that the
      // next open connects afresh.
      closeDevice(output);
      audio.reset();
      nextTry = nextMix = now;
    } else if (output && !wanted && now >= closeAt) {
      closeDevice(output);  // nothing plays: the sound server's stream ends
    } else if (!output && wanted && now >= nextTry) {
      try {
        if (!audio) audio = std::make_unique<SdlAudio>();
        output = openDevice(kDeviceFrames, kFirstDecodeWait);
      } catch (...) {  // no device: try again later, quietly
        audio.reset();
      }
      nextTry = Clock::now() + kReopenInterval;
    } else if (!output && wanted && now >= nextMix) {
      mixFromDevice(unheard.data(), kDeviceFrames);
      nextMix += bufferTime;
    } else {
      guard.lock();
      if (outputKick_ || outputQuit_) continue;
      if (output) {
        waitUntil(wanted ? now + kLossCheck : std::min(now + kLossCheck, closeAt));
      } else if (wanted) {
        waitUntil(std::min(nextTry, nextMix));
      } else {
        outputWake_.wait(guard, [this] { return outputKick_ || outputQuit_; });
      }
      continue;
    }
    guard.lock();
  }
  guard.unlock();
  closeDevice(output);
  audio.reset();     // after every device it held is closed
  SDL_TLSCleanup();  // what SDL keeps for this thread (its error text)
}

}  // namespace tavro::audio
