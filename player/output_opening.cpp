// The audio output opened ahead of the window, on a thread of its own.
#include "player/output_opening.h"

#include <SDL.h>

#include "audio/layer.h"

namespace tavro::player {

OutputOpening::~OutputOpening() {
  if (thread_.joinable()) thread_.join();
}

void OutputOpening::start() {
  if (thread_.joinable() || outcome_.has_value()) return;
  // The only call of the layer until take() joins the thread: the window calls nothing of
  // it before its first show, which takes the outcome first. The error code is the
  // thread's own, so it is read there.
  thread_ = std::thread([this] {
    if (BASS_GetVersion() != MAKELONG(1, 2)) return;
    Outcome outcome;
    outcome.opened = BASS_Init(-1, 48000, 0, nullptr) != AUDIO_FALSE;
    outcome.errorCode = outcome.opened ? 0 : BASS_ErrorGetCode();
    outcome_ = outcome;
    // What SDL, behind the layer, keeps for each thread that called it (its error text)
    // would outlive this one.
    SDL_TLSCleanup();
  });
}

std::optional<OutputOpening::Outcome> OutputOpening::take() {
  if (thread_.joinable()) thread_.join();
  std::optional<Outcome> taken = outcome_;
  outcome_.reset();
  return taken;
}

}  // namespace tavro::player
