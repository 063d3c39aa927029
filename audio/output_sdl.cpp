// The output device: SDL2's audio subsystem, opened stereo 16-bit at the mixing rate.
// SDL's audio thread calls back into the engine's mixer for every device buffer. The
// engine's output thread owns the device and opens it again when SDL loses it.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "audio/internal.h"

namespace tavro::audio {
namespace {

using Clock = std::chrono::steady_clock;
// How often the output thread asks SDL whether the device is still there.
constexpr auto kLossCheck = std::chrono::milliseconds(500);
// How often a lost device is tried again.
constexpr auto kReopenInterval = std::chrono::seconds(1);

void SDLCALL Callback(void* user, Uint8* stream, int len) {
  static_cast<Engine*>(user)->mixFromDevice(reinterpret_cast<std::int16_t*>(stream), len / 4);
}

}  // namespace

std::unique_ptr<SdlOutput> SdlOutput::open(int device, int rate, Engine* engine) {
  // SDL only plays sound here: SIGINT and SIGTERM stay the program's own, so that the
  // player ends when it is told to.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) fail(AUDIO_ERR_NO_DEVICE);
  const char* name = nullptr;  // the default device
  if (device >= 1) {
    if (device > SDL_GetNumAudioDevices(0)) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      fail(AUDIO_ERR_BAD_DEVICE);
    }
    name = SDL_GetAudioDeviceName(device - 1, 0);
  }
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  // Two mixing blocks per device buffer: the device thread wakes half as often (its
  // wake-ups cost more than the mixing), for about 21 ms more latency.
  want.samples = Uint16(kDeviceFrames);
  want.callback = Callback;
  want.userdata = engine;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts if the device wants another format.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
  if (id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    fail(AUDIO_ERR_NO_DEVICE);
  }
  SDL_PauseAudioDevice(id, 0);
  return std::unique_ptr<SdlOutput>(new SdlOutput(id));
}

SdlOutput::~SdlOutput() {
  SDL_CloseAudioDevice(id_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlOutput::lost() const { return SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED; }

void Engine::startOutputThread(std::unique_ptr<SdlOutput> opened) {
  {
    std::lock_guard guard(outputLock_);
    outputQuit_ = false;
  }
  outputThread_ =
      std::thread([this, output = std::move(opened)]() mutable { outputLoop(std::move(output)); });
}

void Engine::stopOutputThread() {
  {
    std::lock_guard guard(outputLock_);
    outputQuit_ = true;
    outputWake_.notify_all();
  }
  if (outputThread_.joinable()) outputThread_.join();
}

void Engine::outputLoop(std::unique_ptr<SdlOutput> output) {
  // While the device is lost the tracks go on at the device's pace, unheard, as SDL
  // keeps them going on a lost device: the player's time keeps running.
  std::vector<std::int16_t> unheard(std::size_t(kDeviceFrames) * 2);
  const auto bufferTime = std::chrono::microseconds(std::int64_t(kDeviceFrames) * 1000000 / rate_);
  bool lost = false;
  auto nextTry = Clock::now(), nextMix = Clock::now();
  std::unique_lock guard(outputLock_);
  while (!outputQuit_) {
    if (output && output->lost()) {
      // SDL will not come back to it: close it and open it afresh at once, then once a
      // second, the tracks going on unheard meanwhile.
      guard.unlock();
      output.reset();
      guard.lock();
      lost = true;
      nextTry = nextMix = Clock::now();
    } else if (!output && Clock::now() >= nextTry) {
      guard.unlock();
      try {
        output = SdlOutput::open(device_, int(rate_), this);
      } catch (...) {  // still no device: try again later, quietly
      }
      guard.lock();
      lost = !output;
      nextTry = Clock::now() + kReopenInterval;
    } else if (!output && lost && Clock::now() >= nextMix) {
      guard.unlock();
      mixFromDevice(unheard.data(), kDeviceFrames);
      guard.lock();
      nextMix += bufferTime;
    } else if (output) {
      outputWake_.wait_for(guard, kLossCheck);
    } else {
      outputWake_.wait_until(guard, lost ? std::min(nextTry, nextMix) : nextTry);
    }
  }
  guard.unlock();
  output.reset();
}

}  // namespace tavro::audio
