// The output device: SDL2's audio subsystem, opened stereo 16-bit at the mixing rate.
// SDL's audio thread calls back into the engine's mixer for every block.
#include <SDL.h>

#include "audio/internal.h"

namespace tavro::audio {
namespace {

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

}  // namespace tavro::audio
