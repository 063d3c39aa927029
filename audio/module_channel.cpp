// Module channels: a tracker module held in memory and rendered by libopenmpt at the
// output rate, inside the mixer. Also the part of mixing common to every channel.
#include <algorithm>
#include <cmath>
#include <libopenmpt/libopenmpt.hpp>
#include <ostream>
#include <streambuf>

#include "audio/internal.h"

namespace tavro::audio {
namespace {

// A stream buffer that drops everything: libopenmpt's load warnings are of no use here.
class NullBuffer final : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// 0..128 from a peak magnitude (1.0 is full scale).
WORD ToLevel(float peak) { return WORD(std::min(128.0f, peak * 128.0f + 0.5f)); }

}  // namespace

void Channel::MixInto_locked(float* mix, float* scratch, int frames, bool firstBlock) {
  const Rendered r = Render_locked(scratch, frames);
  const float gain = float(volume.load(std::memory_order_relaxed)) / 100.0f;
  const int p = pan.load(std::memory_order_relaxed);
  const float left = gain * (p > 0 ? float(100 - p) / 100.0f : 1.0f);
  const float right = gain * (p < 0 ? float(100 + p) / 100.0f : 1.0f);
  float peakL = 0, peakR = 0;
  AddScaled(mix, scratch, r.frames, left, right, &peakL, &peakR);
  WORD levelL = ToLevel(peakL), levelR = ToLevel(peakR);
  if (!firstBlock) {
    // The device plays the callback's blocks one after the other: a peak in an earlier
    // one is as audible as one in the last.
    const DWORD earlier = level.load(std::memory_order_relaxed);
    levelL = std::max(levelL, LOWORD(earlier));
    levelR = std::max(levelR, HIWORD(earlier));
  }
  level.store(MAKELONG(levelL, levelR), std::memory_order_relaxed);
  if (r.ended) playing.store(false, std::memory_order_relaxed);
}

struct ModuleChannel::Loaded {
  Loaded(const std::vector<std::byte>& bytes, const std::map<std::string, std::string>& ctls)
      : module(bytes, log, ctls) {}
  NullBuffer sink;
  std::ostream log{&sink};
  openmpt::module module;
};

void ModuleChannel::LoadedDeleter::operator()(Loaded* loaded) const { delete loaded; }

ModuleChannel::LoadedPtr ModuleChannel::Parse(const std::vector<std::byte>& bytes, DWORD flags) {
  // Seeking replays the notes that sound at the target, so a seek into a held note is
  // heard at once. At the end of the song the module stops (no fade-out): a channel
  // that does not loop ends where its song does.
  const std::map<std::string, std::string> ctls{{"seek.sync_samples", "1"}, {"play.at_end", "stop"}};
  LoadedPtr loaded;
  try {
    loaded.reset(new Loaded(bytes, ctls));
  } catch (const openmpt::exception&) {
    Fail(AUDIO_ERR_FILE_FORMAT);
  }
  // Volume ramping: libopenmpt's recommended strength with the flag, none without.
  loaded->module.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH,
                                  (flags & MUSIC_FLAG_RAMP) ? -1 : 0);
  return loaded;
}

ModuleChannel::ModuleChannel(DWORD handle, DWORD outputRate, std::vector<std::byte> bytes, DWORD flags,
                             LoadedPtr loaded)
    : Channel(handle, Kind::Module, outputRate),
      bytes_(std::move(bytes)),
      flags_(flags),
      outputRate_(outputRate),
      module_(std::move(loaded)) {
  openmpt::module& m = module_->module;
  title_ = m.get_metadata("title");
  const int orders = m.get_num_orders();
  rowsOfOrder_.reserve(std::size_t(std::max(orders, 0)));
  for (int o = 0; o < orders; ++o) {
    const int pattern = m.get_order_pattern(o);
    rowsOfOrder_.push_back(pattern >= 0 && pattern < m.get_num_patterns() ? m.get_pattern_num_rows(pattern)
                                                                          : 0);
  }
  if (flags & MUSIC_FLAG_CALCLEN) duration_ = m.get_duration_seconds();
  position.store(MAKELONG(WORD(m.get_current_order()), WORD(m.get_current_row())));
}

ModuleChannel::~ModuleChannel() = default;

bool ModuleChannel::ValidPosition(int order, int row) const {
  // An order that plays no pattern (a marker) still counts as a place: row 0 of it, where
  // libopenmpt goes on with the next playable order.
  return order >= 0 && order < NumOrders() && row >= 0 && row < std::max(rowsOfOrder_[std::size_t(order)], 1);
}

ModuleChannel::LoadedPtr ModuleChannel::Play_locked(int order, int row, bool loop, LoadedPtr fresh) {
  const bool fromHere =
      playing.load() && !atEnd_ && !fresh && position.load() == MAKELONG(WORD(order), WORD(row));
  if (fresh) std::swap(module_, fresh);
  // Re-issuing Play at the place the channel is playing keeps it going untouched; any
  // other place is a seek.
  if (!fromHere) SetPosition_locked(order, row);
  module_->module.set_repeat_count(loop ? -1 : 0);
  atEnd_ = false;
  playing.store(true);
  return fresh;
}

void ModuleChannel::SetPosition_locked(int order, int row) {
  openmpt::module& m = module_->module;
  m.set_position_order_row(order, row);
  atEnd_ = false;
  position.store(MAKELONG(WORD(m.get_current_order()), WORD(m.get_current_row())));
}

Rendered ModuleChannel::Render_locked(float* out, int frames) {
  Rendered r;
  if (!atEnd_) {
    openmpt::module& m = module_->module;
    try {
      r.frames = int(m.read_interleaved_stereo(std::int32_t(outputRate_), std::size_t(frames), out));
    } catch (...) {  // nothing may leave the mixer; a module that cannot render has ended
      r.frames = 0;
    }
    if (r.frames < frames)
      atEnd_ = true;
    else
      position.store(MAKELONG(WORD(m.get_current_order()), WORD(m.get_current_row())),
                     std::memory_order_relaxed);
  }
  r.ended = atEnd_;
  return r;
}

}  // namespace tavro::audio
