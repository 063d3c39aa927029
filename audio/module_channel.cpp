// Module channels: a tracker module held in memory and rendered by libopenmpt at the
// output rate, inside the mixer.
#include <algorithm>
#include <cmath>
#include <libopenmpt/libopenmpt.hpp>
#include <ostream>
#include <streambuf>
#include <string_view>

#include "audio/internal.h"

namespace tavro::audio {
namespace {

// A stream buffer that drops everything: libopenmpt's load warnings are of no use here.
class NullBuffer final : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

struct ModuleChannel::Loaded {
  Loaded(std::span<const std::byte> bytes, const std::map<std::string, std::string>& ctls)
      : module(bytes.data(), bytes.size(), log, ctls) {}
  NullBuffer sink;
  std::ostream log{&sink};
  openmpt::module module;
};

void ModuleChannel::LoadedDeleter::operator()(Loaded* loaded) const { delete loaded; }

ModuleChannel::LoadedPtr ModuleChannel::parse(std::span<const std::byte> bytes, DWORD flags,
                                              const ModuleSound& sound) {
  // Seeking replays the notes that sound at the target, so a seek into a held note is
  // heard at once. At the end of the song the module stops (no fade-out): a channel
  // that does not loop ends where its song does.
  const std::map<std::string, std::string> ctls{{"seek.sync_samples", "1"}, {"play.at_end", "stop"}};
  LoadedPtr loaded;
  try {
    loaded.reset(new Loaded(bytes, ctls));
  } catch (const openmpt::exception&) {
    fail(AUDIO_ERR_FILE_FORMAT);
  }
  // Volume ramping: libopenmpt's recommended strength with the flag, none without.
  loaded->module.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH,
                                  (flags & MUSIC_FLAG_RAMP) ? -1 : 0);
  // Which subsong libopenmpt starts with is its own choice: the first is asked for.
  loaded->module.select_subsong(0);
  applySound(loaded->module, sound);
  return loaded;
}

void ModuleChannel::applySound(openmpt::module& module, const ModuleSound& sound) {
  module.set_render_param(openmpt::module::RENDER_STEREOSEPARATION_PERCENT, sound.separationPercent);
  module.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, sound.interpolationTaps);
  module.ctl_set_boolean("render.resampler.emulate_amiga", sound.amigaResampler);
}

void ModuleChannel::applySound_locked(const ModuleSound& sound) { applySound(module_->module, sound); }

void ModuleChannel::selectSubsong_locked(int index) {
  openmpt::module& m = module_->module;
  m.select_subsong(index);
  subsong_ = index;
  if (flags_ & MUSIC_FLAG_CALCLEN) duration_ = m.get_duration_seconds();
  atEnd_ = false;
  placeAt_locked(MAKELONG(WORD(m.get_current_order()), WORD(m.get_current_row())), m.get_position_seconds());
}

bool ModuleChannel::info_locked(std::string_view key, std::string& out) const {
  openmpt::module& m = module_->module;
  const auto names = [&out](const std::vector<std::string>& list) {
    for (const std::string& name : list) out += name + '\n';
  };
  static constexpr std::string_view kMetadata[][2] = {
      {"title", "title"}, {"artist", "artist"}, {"tracker", "tracker"}, {"format", "type_long"},
      {"type", "type"},   {"date", "date"},     {"message", "message"}};
  out.clear();
  for (const auto& [asked, own] : kMetadata) {
    if (key != asked) continue;
    out = m.get_metadata(std::string(own));
    if (key == "message" && !out.empty() && out.back() != '\n') out += '\n';
    return true;
  }
  if (key == "channels")
    out = std::to_string(m.get_num_channels());
  else if (key == "orders")
    out = std::to_string(m.get_num_orders());
  else if (key == "patterns")
    out = std::to_string(m.get_num_patterns());
  else if (key == "subsongs")
    out = std::to_string(subsongs_);
  else if (key == "seconds")
    out = std::to_string(m.get_duration_seconds());
  else if (key == "instruments")
    names(m.get_instrument_names());
  else if (key == "samples")
    names(m.get_sample_names());
  else
    return false;
  return true;
}

std::vector<std::byte> ModuleChannel::preparationModule() {
  // FastTracker 2's layout, little-endian: the 60-byte file header, then the song header
  // (its size counted from its own first field), then one pattern of one row, packed
  // empty. No instruments.
  std::vector<std::byte> xm;
  const auto text = [&xm](std::string_view s, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) xm.push_back(std::byte(i < s.size() ? s[i] : '\0'));
  };
  const auto word = [&xm](unsigned v, int bytes) {
    for (int i = 0; i < bytes; ++i) xm.push_back(std::byte((v >> (8 * i)) & 0xFF));
  };
  text("Extended Module: ", 17);
  text("", 20);  // title
  xm.push_back(std::byte{0x1A});
  text("", 20);     // tracker
  word(0x0104, 2);  // format version
  word(276, 4);     // song header size: these 4 bytes, 16 of fields, 256 of orders
  for (const unsigned field : {1u, 0u, 1u, 1u, 0u, 1u, 6u, 125u}) {
    word(field, 2);  // orders, restart, channels, patterns, instruments, flags, speed, tempo
  }
  text("", 256);  // order table: pattern 0
  word(9, 4);     // pattern header size
  word(0, 1);     // packing
  word(1, 2);     // rows
  word(0, 2);     // packed data: none, the row is empty
  return xm;
}

void ModuleChannel::prepareLibrary() noexcept {
  try {
    parse(preparationModule(), 0);
  } catch (...) {  // a set-up that failed leaves the first load to do it
  }
}

ModuleChannel::ModuleChannel(DWORD handle, DWORD outputRate, DWORD flags, LoadedPtr loaded)
    : Channel(handle, Kind::Module, outputRate),
      outputRate_(outputRate),
      flags_(flags),
      module_(std::move(loaded)) {
  openmpt::module& m = module_->module;
  title_ = m.get_metadata("title");
  subsongs_ = std::max(m.get_num_subsongs(), 1);
  const int orders = m.get_num_orders();
  rowsOfOrder_.reserve(std::size_t(std::max(orders, 0)));
  for (int o = 0; o < orders; ++o) {
    const int pattern = m.get_order_pattern(o);
    rowsOfOrder_.push_back(pattern >= 0 && pattern < m.get_num_patterns() ? m.get_pattern_num_rows(pattern)
                                                                          : 0);
  }
  if (flags & MUSIC_FLAG_CALCLEN) duration_ = m.get_duration_seconds();
  placeAt_locked(MAKELONG(WORD(m.get_current_order()), WORD(m.get_current_row())), m.get_position_seconds());
}

ModuleChannel::~ModuleChannel() = default;

bool ModuleChannel::isPlace(int order, int row) const {
  // An order that plays no pattern (a marker) still counts as a place: row 0 of it, where
  // libopenmpt goes on with the next playable order.
  return order >= 0 && order < orderCount() && row >= 0 &&
         row < std::max(rowsOfOrder_[std::size_t(order)], 1);
}

void ModuleChannel::play_locked(int order, int row, bool loop, bool reset, bool atPlayingPlace) {
  // Re-issuing Play at the place the channel is playing keeps it going untouched; any
  // other place, or a reset, is a seek, and a seek replays the song up to its target
  // from the song's initial state.
  const bool fromHere = playing.load() && !atEnd_ && !reset && atPlayingPlace;
  if (!fromHere) seek_locked(order, row);
  module_->module.set_repeat_count(loop ? -1 : 0);
  atEnd_ = false;
  playing.store(true);
}

void ModuleChannel::seekSeconds_locked(double time) {
  openmpt::module& m = module_->module;
  m.set_position_seconds(time);
  atEnd_ = false;
  placeAt_locked(MAKELONG(WORD(m.get_current_order()), WORD(m.get_current_row())), m.get_position_seconds());
}

void ModuleChannel::seek_locked(int order, int row) {
  openmpt::module& m = module_->module;
  m.set_position_order_row(order, row);
  atEnd_ = false;
  placeAt_locked(MAKELONG(WORD(m.get_current_order()), WORD(m.get_current_row())), m.get_position_seconds());
}

Rendered ModuleChannel::render_locked(float* out, int frames) {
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
    else {
      position.store(MAKELONG(WORD(m.get_current_order()), WORD(m.get_current_row())),
                     std::memory_order_relaxed);
      seconds.store(m.get_position_seconds(), std::memory_order_relaxed);
    }
  }
  r.ended = atEnd_;
  return r;
}

}  // namespace tavro::audio
