// The engine: the table of channels, the output state, the mixer and the decoder thread.
// See audio/internal.h for who runs what and which lock guards which field.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <libopenmpt/libopenmpt.hpp>

#include "audio/extensions.h"
#include "audio/internal.h"

namespace tavro::audio {
namespace {

constexpr DWORD kKnownMusicFlags = MUSIC_FLAG_RAMP | MUSIC_FLAG_SURROUND | MUSIC_FLAG_CALCLEN;
constexpr DWORD kMinRate = 8000;
constexpr DWORD kMaxRate = 192000;

// A module file read whole, for the one parse that needs it.
struct ModuleFile {
  std::unique_ptr<std::byte[]> bytes;
  std::size_t size = 0;
};

// Reads up to `count` bytes at `to`; false when the file ends or fails first.
bool readFully(int fd, std::byte* to, std::size_t count) {
  while (count > 0) {
    const ssize_t got = ::read(fd, to, count);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    to += got;
    count -= std::size_t(got);
  }
  return true;
}

// The whole of the module file at `path`. Refused before it is read whole when its first
// bytes show it is no format libopenmpt knows (the player offers every file to the
// module loader first, and a sample file of tens of megabytes would otherwise be read
// into memory only to be turned away), or when it is a module larger than `cap`. The
// buffer is not cleared first: the read fills it, and clearing a large module's buffer
// cost about a third of its reading.
ModuleFile readModuleFile(const std::string& path, std::uintmax_t cap) {
  // Not held up by a named pipe, which is refused below with every other file that is
  // not a regular one; reads of a regular file are not affected.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) fail(AUDIO_ERR_FILE_OPEN);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) fail(AUDIO_ERR_FILE_OPEN);
  const auto size = std::uintmax_t(info.st_size);
  if (size == 0) fail(AUDIO_ERR_FILE_FORMAT);
  const std::size_t head =
      std::min<std::size_t>(std::size_t(size), openmpt::probe_file_header_get_recommended_size());
  ModuleFile file;
  file.bytes = std::make_unique_for_overwrite<std::byte[]>(head);
  if (!readFully(fd, file.bytes.get(), head)) fail(AUDIO_ERR_FILE_OPEN);
  if (openmpt::probe_file_header(openmpt::probe_file_header_flags_default2, file.bytes.get(), head, size) ==
      openmpt::probe_file_header_result_failure)
    fail(AUDIO_ERR_FILE_FORMAT);
  if (size > cap) fail(AUDIO_ERR_MODULE_TOO_LARGE);
  if (head < size) {
    auto whole = std::make_unique_for_overwrite<std::byte[]>(std::size_t(size));
    std::memcpy(whole.get(), file.bytes.get(), head);
    file.bytes = std::move(whole);
    if (!readFully(fd, file.bytes.get() + head, std::size_t(size) - head)) fail(AUDIO_ERR_FILE_OPEN);
  }
  file.size = std::size_t(size);
  return file;
}

// Now, in nanoseconds of the steady clock: what the callback and the level readers compare.
std::int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Engine& Engine::instance() {
  static Engine engine;
  return engine;
}

Engine::~Engine() {
  try {
    closeOutput();
  } catch (...) {  // not initialised: nothing to release
  }
}

void Engine::openOutput(int device, DWORD freq, DWORD flags, bool deviceOpenFails) {
  std::lock_guard api(api_);
  if (initialised_) fail(AUDIO_ERR_ALREADY_INIT);
  if (device < -1) fail(AUDIO_ERR_BAD_DEVICE);
  if (flags != 0 || freq < kMinRate || freq > kMaxRate) fail(AUDIO_ERR_BAD_ARG);
  mixBuffer_.assign(std::size_t(kBlockFrames) * 2, 0.0f);
  scratch_.assign(std::size_t(kBlockFrames) * 2, 0.0f);
  decodeList_.reserve(kMaxChannels);
  started_.reserve(kMaxChannels);
  rate_ = freq;
  device_ = device;
  frameClock_.store(0);
  positionFloor_.store(0);
  {
    std::lock_guard clock(callbackLock_);
    callbackStart_ = 0;
    callbackFrames_ = 0;
  }
  {
    std::lock_guard guard(lock_);
    running_.store(true);
    decoderQuit_ = false;
  }
  if (device != AUDIO_DEVICE_NONE) {
    // The module of a command line is read just after Init: libopenmpt's set-up is done
    // meanwhile, beside the device's opening, rather than in that load.
    if (!libraryPrepStarted_) {
      libraryPrepStarted_ = true;
      libraryPrep_ = std::thread([] { ModuleChannel::prepareLibrary(); });
    }
    decoder_ = std::thread([this] { decoderLoop(); });
    try {
      if (deviceOpenFails) fail(AUDIO_ERR_NO_DEVICE);
      // The desktop's sound server, unless SDL is asked for by name (its disk and dummy
      // drivers, or ALSA) or a device of SDL's is chosen by number.
      const char* driver = std::getenv("SDL_AUDIODRIVER");
      if (device == AUDIO_DEVICE_DEFAULT && (driver == nullptr || *driver == '\0'))
        pulse_ = PulseOutput::open(*this, int(rate_));
      if (pulse_) {
        onServer_.store(true);
        if (!mediaName_.empty()) pulse_->setMediaName(mediaName_);
      } else {
        // The device is opened to see that it opens, and kept for a first Play that comes
        // soon (opening it costs as long again as the rest of a start-up); its first
        // callback waits for the music, so that the first sound it gives is the track's.
        auto audio = std::make_unique<SdlAudio>();
        auto output = openDevice(kDeviceFrames, kFirstPlayWait);
        startOutputThread(std::move(audio), std::move(output));
      }
    } catch (...) {
      stopDecoder();
      joinLibraryPrep();
      throw;
    }
  }
  initialised_ = true;
}

void Engine::closeOutput() {
  std::lock_guard api(api_);
  if (!initialised_) fail(AUDIO_ERR_NOT_INIT);
  pulse_.reset();  // no write request is served after this
  onServer_.store(false);
  stopOutputThread();  // nor a callback
  stopDecoder();
  joinLibraryPrep();
  std::map<DWORD, std::shared_ptr<Channel>> gone;
  {
    std::lock_guard guard(lock_);
    mixCount_ = 0;
    decodeList_.clear();
    running_.store(false);
  }
  gone.swap(channels_);
  outputGain_.store(1.0f);
  initialised_ = false;
  // `gone` is destroyed here, outside the engine lock.
}

void Engine::joinLibraryPrep() {
  if (libraryPrep_.joinable()) libraryPrep_.join();
}

void Engine::stopDecoder() {
  {
    std::lock_guard guard(lock_);
    decoderQuit_ = true;
    decoderWake_.notify_all();
  }
  if (decoder_.joinable()) decoder_.join();
}

void Engine::changePlayback(bool flush, const std::function<void()>& change) {
  if (pulse_) {
    pulse_->apply(change, flush);
  } else {
    change();
    kickOutput();
  }
}

void Engine::updateOutputGain_locked() {
  if (!pulse_) return;  // SDL's device has no gain of its own: the mixer applies the volumes
  int loudest = -1;
  for (int i = 0; i < mixCount_; ++i) {
    const Channel* channel = mixList_[std::size_t(i)];
    if (channel->playing.load()) loudest = std::max(loudest, channel->volume.load());
    if (channel->queuedNext != nullptr) loudest = std::max(loudest, channel->queuedNext->volume.load());
  }
  if (loudest >= 0) outputGain_.store(float(loudest) / 100.0f);  // else nothing plays: as it was
}

void Engine::holdFirstMix_locked() {
  // SDL's device has a buffer's worth of the old sound to play meanwhile: only its first
  // callback waits.
  if (!pulse_) return;
  holdFirstCallback_ = true;
  holdUntil_ = std::chrono::steady_clock::now() + kFirstDecodeWait;
}

void Engine::startOutput() {
  std::lock_guard api(api_);
  if (!initialised_) fail(AUDIO_ERR_NOT_INIT);
  changePlayback(false, [this] {
    std::lock_guard guard(lock_);
    running_.store(true);
    wakeDecoder_locked();
  });
}

void Engine::pauseOutput() {
  std::lock_guard api(api_);
  if (!initialised_) fail(AUDIO_ERR_NOT_INIT);
  changePlayback(false, [this] {
    std::lock_guard guard(lock_);
    running_.store(false);
    positionFloor_.store(frameClock_.load());
  });
}

void Engine::stopOutput() {
  std::lock_guard api(api_);
  if (!initialised_) fail(AUDIO_ERR_NOT_INIT);
  changePlayback(true, [this] {
    std::lock_guard guard(lock_);
    running_.store(false);
    positionFloor_.store(frameClock_.load());
    for (int i = 0; i < mixCount_; ++i) mixList_[std::size_t(i)]->playing.store(false);
  });
}

std::shared_ptr<Channel> Engine::channelOf(DWORD handle) const {
  const auto it = channels_.find(handle);
  if (it == channels_.end()) fail(AUDIO_ERR_BAD_HANDLE);
  return it->second;
}

DWORD Engine::newHandle() {
  if (channels_.size() >= std::size_t(kMaxChannels) || nextHandle_ >= 0x7FFFFFFFu) fail(AUDIO_ERR_NO_CHANNEL);
  return nextHandle_++;
}

void Engine::add(const std::shared_ptr<Channel>& channel, std::shared_ptr<StreamChannel> stream) {
  channels_.emplace(channel->handle(), channel);
  std::lock_guard guard(lock_);
  mixList_[std::size_t(mixCount_++)] = channel.get();
  if (stream) {
    decodeList_.push_back(std::move(stream));  // capacity reserved at Init: no allocation
    wakeDecoder_locked();
  }
}

DWORD Engine::loadModule(const char* path, DWORD flags) {
  if (!path || (flags & ~kKnownMusicFlags)) fail(AUDIO_ERR_BAD_ARG);
  std::lock_guard api(api_);
  if (!initialised_) fail(AUDIO_ERR_NOT_INIT);
  if (channels_.size() >= std::size_t(kMaxChannels)) fail(AUDIO_ERR_NO_CHANNEL);
  // Read and parse with no engine lock held: the mixer goes on meanwhile.
  ModuleFile file = readModuleFile(path, kMaxModuleFileBytes);
  auto loaded = ModuleChannel::parse({file.bytes.get(), file.size}, flags, moduleSound_);
  const DWORD handle = newHandle();
  file.bytes.reset();  // libopenmpt holds what it needs: no copy of the file is kept
  auto channel = std::make_shared<ModuleChannel>(handle, rate_, flags, std::move(loaded));
  add(channel, nullptr);
  return handle;
}

DWORD Engine::openStream(const char* path) {
  if (!path) fail(AUDIO_ERR_BAD_ARG);
  std::lock_guard api(api_);
  if (!initialised_) fail(AUDIO_ERR_NOT_INIT);
  if (channels_.size() >= std::size_t(kMaxChannels)) fail(AUDIO_ERR_NO_CHANNEL);
  const DWORD handle = newHandle();
  auto stream = StreamChannel::open(handle, path, rate_);
  add(stream, stream);
  return handle;
}

const char* Engine::moduleTitle(DWORD handle) {
  std::lock_guard api(api_);
  auto channel = channelOf(handle);
  if (channel->kind() != Channel::Kind::Module) fail(AUDIO_ERR_BAD_HANDLE);
  return static_cast<ModuleChannel&>(*channel).title().c_str();
}

DWORD Engine::moduleLength(DWORD handle, bool playLength) {
  std::lock_guard api(api_);
  auto channel = channelOf(handle);
  if (channel->kind() != Channel::Kind::Module) fail(AUDIO_ERR_BAD_HANDLE);
  const auto& module = static_cast<ModuleChannel&>(*channel);
  if (!playLength) return DWORD(module.orderCount());
  const double seconds = module.durationSeconds();
  if (seconds < 0) fail(AUDIO_ERR_NO_LENGTH);
  const double bytes = seconds * double(rate_) * 4.0;
  return bytes >= double(0xFFFFFFFEu) || !(bytes == bytes) ? 0xFFFFFFFEu : DWORD(bytes);
}

DWORD Engine::streamLength(DWORD handle) {
  std::lock_guard api(api_);
  auto channel = channelOf(handle);
  if (channel->kind() != Channel::Kind::Stream) fail(AUDIO_ERR_BAD_HANDLE);
  return static_cast<StreamChannel&>(*channel).lengthBytes();
}

void Engine::streamFormat(DWORD handle, DWORD* rate, DWORD* channels) {
  std::lock_guard api(api_);
  auto channel = channelOf(handle);
  if (channel->kind() != Channel::Kind::Stream) fail(AUDIO_ERR_BAD_HANDLE);
  if (rate) *rate = channel->frequency();
  if (channels) *channels = DWORD(static_cast<StreamChannel&>(*channel).sourceChannels());
}

void Engine::freeChannel(DWORD handle, Channel::Kind kind) {
  std::lock_guard api(api_);
  auto it = channels_.find(handle);
  if (it == channels_.end() || it->second->kind() != kind) fail(AUDIO_ERR_BAD_HANDLE);
  std::shared_ptr<Channel> channel = std::move(it->second);
  channels_.erase(it);
  // A channel that plays stops at once: what it has queued ahead of the speaker goes too.
  changePlayback(channel->playing.load(), [&] {
    // Once out of the mix list under the lock, the mixer cannot be using the channel.
    std::lock_guard guard(lock_);
    channel->playing.store(false);
    auto* end = mixList_.begin() + mixCount_;
    auto* at = std::find(mixList_.begin(), end, channel.get());
    if (at != end) {
      std::move(at + 1, end, at);
      --mixCount_;
    }
    for (int i = 0; i < mixCount_; ++i) {
      Channel* other = mixList_[std::size_t(i)];
      if (other->queuedNext == channel.get()) other->queuedNext = nullptr;
    }
    if (kind == Channel::Kind::Stream) {
      std::erase_if(decodeList_, [&](const auto& s) { return s.get() == channel.get(); });
    }
  });
  // Destroyed here, or by the decoder when it lets go of its copy: never under the lock.
}

void Engine::playModule(DWORD handle, DWORD pos, int flags, bool reset) {
  std::lock_guard api(api_);
  auto channel = channelOf(handle);
  if (channel->kind() != Channel::Kind::Module) fail(AUDIO_ERR_BAD_HANDLE);
  if (DWORD(flags) & ~PLAY_FLAG_LOOP) fail(AUDIO_ERR_BAD_ARG);
  auto& module = static_cast<ModuleChannel&>(*channel);
  const int order = LOWORD(pos), row = HIWORD(pos);
  if (!module.isPlace(order, row)) fail(AUDIO_ERR_POSITION);
  // Played at a place it is heard or mixed ahead at, a playing module goes on untouched.
  // Played elsewhere it starts anew, and what it had queued is dropped; a module that did
  // not play follows what is queued (the end of a track before it).
  const bool playing = module.playing.load();
  const bool goesOn = playing && !reset && module.reaches(pos, heardFrame());
  changePlayback(playing && !goesOn, [&] {
    std::lock_guard guard(lock_);
    module.play_locked(order, row, (DWORD(flags) & PLAY_FLAG_LOOP) != 0, reset, goesOn);
    updateOutputGain_locked();
    if (!goesOn) holdFirstMix_locked();
  });
}

void Engine::playStream(DWORD handle, bool flush, DWORD flags) {
  std::lock_guard api(api_);
  auto channel = channelOf(handle);
  if (channel->kind() != Channel::Kind::Stream) fail(AUDIO_ERR_BAD_HANDLE);
  if (flags & ~PLAY_FLAG_LOOP) fail(AUDIO_ERR_BAD_ARG);
  const bool playing = channel->playing.load();
  const bool goesOn = playing && !flush;
  changePlayback(playing && flush, [&] {
    std::lock_guard guard(lock_);
    static_cast<StreamChannel&>(*channel).play_locked(flush, (flags & PLAY_FLAG_LOOP) != 0);
    updateOutputGain_locked();
    if (!goesOn) holdFirstMix_locked();
    wakeDecoder_locked();
  });
}

DWORD Engine::channelState(DWORD handle) {
  std::lock_guard api(api_);
  auto channel = channelOf(handle);
  if (!channel->playing.load()) return CHANNEL_STOPPED;
  return running_.load() ? CHANNEL_PLAYING : CHANNEL_PAUSED;
}

void Engine::channelSettings(DWORD handle, DWORD* freq, DWORD* volume, int* pan) {
  std::lock_guard api(api_);
  auto channel = channelOf(handle);
  if (freq) *freq = channel->frequency();
  if (volume) *volume = DWORD(channel->volume.load());
  if (pan) *pan = channel->pan.load();
}

void Engine::changeChannelSettings(DWORD handle, int freq, int volume, int pan) {
  std::lock_guard api(api_);
  auto channel = channelOf(handle);
  // Every argument is checked before anything changes.
  if (volume < -1 || volume > 100 || pan < -101 || pan > 100) fail(AUDIO_ERR_BAD_ARG);
  if (freq != -1 && DWORD(freq) != channel->frequency()) fail(AUDIO_ERR_NOT_SUPPORTED);
  changePlayback(false, [&] {
    std::lock_guard guard(lock_);
    if (volume != -1) channel->volume.store(volume);
    if (volume != -1 && channel->queuedSameVolume && channel->queuedNext)
      channel->queuedNext->volume.store(volume);
    if (pan != -101) channel->pan.store(pan);
    updateOutputGain_locked();
  });
}

DWORD Engine::channelLevel(DWORD handle) {
  std::lock_guard api(api_);
  auto channel = channelOf(handle);
  if (!channel->playing.load()) fail(AUDIO_ERR_NOT_PLAYING);
  return heardLevel(*channel);
}

DWORD Engine::channelPosition(DWORD handle) {
  std::lock_guard api(api_);
  return heardPosition(*channelOf(handle));
}

void Engine::seekChannel(DWORD handle, DWORD pos) {
  std::lock_guard api(api_);
  auto channel = channelOf(handle);
  if (channel->kind() == Channel::Kind::Module) {
    auto& module = static_cast<ModuleChannel&>(*channel);
    const int order = LOWORD(pos), row = HIWORD(pos);
    if (!module.isPlace(order, row)) fail(AUDIO_ERR_POSITION);
    changePlayback(true, [&] {
      std::lock_guard guard(lock_);
      module.seek_locked(order, row);
    });
  } else {
    auto& stream = static_cast<StreamChannel&>(*channel);
    if (pos > stream.lengthBytes()) fail(AUDIO_ERR_POSITION);
    changePlayback(true, [&] {
      std::lock_guard guard(lock_);
      stream.seekFrame_locked(std::int64_t(pos) / (2 * stream.sourceChannels()));
      if (stream.playing.load()) holdFirstMix_locked();
      wakeDecoder_locked();
    });
  }
}

void Engine::queueNext(DWORD current, DWORD next, DWORD flags) {
  std::lock_guard api(api_);
  auto channel = channelOf(current);
  if (flags & ~(PLAY_FLAG_LOOP | QUEUE_FLAG_SAME_VOLUME)) fail(AUDIO_ERR_BAD_ARG);
  std::shared_ptr<Channel> following;
  if (next != 0) {
    following = channelOf(next);
    if (following == channel || following->playing.load()) fail(AUDIO_ERR_BAD_ARG);
  }
  changePlayback(false, [&] {
    std::lock_guard guard(lock_);
    channel->queuedNext = following.get();
    channel->queuedLoops = (flags & PLAY_FLAG_LOOP) != 0;
    channel->queuedSameVolume = following && (flags & QUEUE_FLAG_SAME_VOLUME) != 0;
    if (channel->queuedSameVolume) following->volume.store(channel->volume.load());
    updateOutputGain_locked();
  });
}

bool Engine::channelHeard(DWORD handle) {
  std::lock_guard api(api_);
  return channelOf(handle)->heardBy(heardFrame());
}

void Engine::setModuleSound(DWORD separationPercent, DWORD interpolationTaps, bool amigaResampler) {
  std::lock_guard api(api_);
  if (separationPercent > 200) fail(AUDIO_ERR_BAD_ARG);
  if (interpolationTaps != 1 && interpolationTaps != 2 && interpolationTaps != 4 && interpolationTaps != 8)
    fail(AUDIO_ERR_BAD_ARG);
  moduleSound_ = {int(separationPercent), int(interpolationTaps), amigaResampler};
  changePlayback(false, [&] {
    std::lock_guard guard(lock_);
    for (const auto& [handle, channel] : channels_) {
      if (channel->kind() == Channel::Kind::Module)
        static_cast<ModuleChannel&>(*channel).applySound_locked(moduleSound_);
    }
  });
}

DWORD Engine::subsongCount(DWORD handle) {
  std::lock_guard api(api_);
  auto channel = channelOf(handle);
  if (channel->kind() != Channel::Kind::Module) fail(AUDIO_ERR_BAD_HANDLE);
  return DWORD(static_cast<ModuleChannel&>(*channel).subsongCount());
}

void Engine::selectSubsong(DWORD handle, DWORD index) {
  std::lock_guard api(api_);
  auto channel = channelOf(handle);
  if (channel->kind() != Channel::Kind::Module) fail(AUDIO_ERR_BAD_HANDLE);
  auto& module = static_cast<ModuleChannel&>(*channel);
  if (index >= DWORD(module.subsongCount())) fail(AUDIO_ERR_BAD_ARG);
  // A playing module goes on from the subsong's start at once: what it had queued goes.
  changePlayback(module.playing.load(), [&] {
    std::lock_guard guard(lock_);
    module.selectSubsong_locked(int(index));
  });
}

double Engine::musicSeconds(DWORD handle) {
  std::lock_guard api(api_);
  auto channel = channelOf(handle);
  if (channel->kind() != Channel::Kind::Module) fail(AUDIO_ERR_BAD_HANDLE);
  return heardSeconds(*channel);
}

void Engine::seekMusicSeconds(DWORD handle, double seconds) {
  std::lock_guard api(api_);
  auto channel = channelOf(handle);
  if (channel->kind() != Channel::Kind::Module) fail(AUDIO_ERR_BAD_HANDLE);
  auto& module = static_cast<ModuleChannel&>(*channel);
  // A song whose length was not measured is moved within what libopenmpt finds.
  const double length = module.durationSeconds();
  if (!(seconds >= 0) || (length >= 0 && seconds > length)) fail(AUDIO_ERR_POSITION);
  changePlayback(true, [&] {
    std::lock_guard guard(lock_);
    module.seekSeconds_locked(seconds);
  });
}

DWORD Engine::subsong(DWORD handle) {
  std::lock_guard api(api_);
  auto channel = channelOf(handle);
  if (channel->kind() != Channel::Kind::Module) fail(AUDIO_ERR_BAD_HANDLE);
  return DWORD(static_cast<ModuleChannel&>(*channel).subsong());
}

void Engine::channelInfo(DWORD handle, const char* key, std::string& out) {
  if (!key) fail(AUDIO_ERR_BAD_ARG);
  std::lock_guard api(api_);
  auto channel = channelOf(handle);
  bool known = false;
  if (channel->kind() == Channel::Kind::Module) {
    std::lock_guard guard(lock_);  // libopenmpt is asked nothing while the mixer renders
    known = static_cast<const ModuleChannel&>(*channel).info_locked(key, out);
  } else {
    known = static_cast<const StreamChannel&>(*channel).info(key, out);
  }
  if (!known) fail(AUDIO_ERR_BAD_ARG);
}

void Engine::setMediaName(const char* name) {
  if (!name) fail(AUDIO_ERR_BAD_ARG);
  std::lock_guard api(api_);
  mediaName_ = name;
  if (pulse_) pulse_->setMediaName(mediaName_);
  setSdlStreamName(mediaName_);
}

void Engine::mixFromDevice(std::int16_t* out, int frames) noexcept { mixCallback(out, frames); }

void Engine::mixCallback(std::int16_t* out, int frames) {
  // A mix at a time, the lock let go between: a call waits at most for one mix.
  const std::int64_t first = frameClock_.load(std::memory_order_relaxed);
  for (int done = 0; done < frames;) {
    const int n = std::min(frames - done, kMixFrames);
    std::unique_lock guard(lock_);
    // The sound server asks for more as soon as the first mix is written.
    if (holdFirstCallback_) awaitFirstSound_locked(guard, onServer_.load() ? n : frames - done);
    mix_locked(out + 2 * done, n);
    done += n;
  }
  std::lock_guard clock(callbackLock_);
  callbackStart_ = first;
  callbackFrames_ = frames;
  callbackEndNs_ = steadyNs();
}

std::int64_t Engine::heardFrame() const {
  if (pulse_) return pulse_->heardFrame();
  // The device plays the callback's frames from when it returns, at the rate of the sound;
  // the last of them until the next callback.
  std::lock_guard clock(callbackLock_);
  if (callbackFrames_ == 0) return callbackStart_ - 1;
  const std::int64_t since =
      std::max<std::int64_t>(0, steadyNs() - callbackEndNs_) * std::int64_t(rate_) / 1000000000;
  return callbackStart_ + std::min<std::int64_t>(since, callbackFrames_ - 1);
}

DWORD Engine::heardLevel(const Channel& channel) const {
  // A paused output is silent at once without a device, and when the sound server corks
  // its stream; SDL's device plays out what it has (the blocks tell when that ends).
  if (pulse_ ? pulse_->corked() : (device_ == AUDIO_DEVICE_NONE && !running_.load())) return 0;
  const std::int64_t frame = heardFrame();
  const auto block = channel.blockAt(frame, false);
  if (!block || frame >= block->start + block->frames) return 0;
  const float gain = outputGain_.load();
  const auto scaled = [gain](WORD v) { return WORD(std::min(128.0f, float(v) * gain + 0.5f)); };
  return MAKELONG(scaled(LOWORD(block->level)), scaled(HIWORD(block->level)));
}

DWORD Engine::heardPosition(const Channel& channel) const {
  // Paused or stopped without a sound server, the channel resumes where the mixer left it,
  // which is what it shows; and it goes on from there.
  if (!pulse_ && !running_.load()) return channel.position.load();
  const std::int64_t frame = pulse_ ? heardFrame() : std::max(heardFrame(), positionFloor_.load());
  const auto block = channel.blockAt(frame, true);
  return block ? block->position : channel.placedPosition();
}

double Engine::heardSeconds(const Channel& channel) const {
  // As heardPosition: the block heard now, else where the mixer left the channel or where
  // it was placed.
  if (!pulse_ && !running_.load()) return channel.seconds.load();
  const std::int64_t frame = pulse_ ? heardFrame() : std::max(heardFrame(), positionFloor_.load());
  const auto block = channel.blockAt(frame, true);
  return block ? block->seconds : channel.placedSeconds();
}

bool Engine::mixForTest(std::int16_t* out, int frames, bool oneCallback) {
  std::lock_guard api(api_);
  if (!initialised_ || device_ != AUDIO_DEVICE_NONE || frames < 0 || (!out && frames > 0)) return false;
  if (oneCallback && frames > kDeviceFrames) return false;
  while (frames > 0) {
    const int n = oneCallback ? frames : std::min(frames, kBlockFrames);
    // No decoder thread runs without a device: decode here until every playing stream
    // has the block's frames (or has no more to give).
    std::vector<std::shared_ptr<StreamChannel>> streams;
    {
      std::lock_guard guard(lock_);
      streams = decodeList_;
    }
    for (const auto& stream : streams) {
      for (;;) {
        {
          std::lock_guard guard(lock_);
          if (!stream->playing.load() || stream->ready_locked(n)) break;
        }
        if (!stream->decode(lock_)) break;
      }
    }
    mixCallback(out, n);
    out += 2 * n;
    frames -= n;
  }
  return true;
}

void Engine::wakeDecoder_locked() {
  decoderKick_ = true;
  decoderWake_.notify_one();
}

void Engine::decoderLoop() {
  std::vector<std::shared_ptr<StreamChannel>> work;
  work.reserve(kMaxChannels);
  std::unique_lock guard(lock_);
  while (!decoderQuit_) {
    work.assign(decodeList_.begin(), decodeList_.end());
    decoderKick_ = false;
    // A paused or stopped output takes nothing from the rings: no need to look at them.
    const bool anyPlaying = running_.load() && std::any_of(work.begin(), work.end(),
                                                           [](const auto& s) { return s->playing.load(); });
    guard.unlock();
    bool busy = false;
    for (const auto& stream : work) busy = stream->decode(lock_) || busy;
    work.clear();  // a stream freed meanwhile is destroyed here, on this thread
    guard.lock();
    if (busy || decoderKick_ || decoderQuit_) continue;
    if (anyPlaying) {
      // Every ring is full: the decoder looks again once half of a ring has been played,
      // which leaves the other half (about 340 ms at 48000 Hz) against a late wake-up.
      // Plays, seeks and flushes wake it at once.
      decoderWake_.wait_for(guard, std::chrono::microseconds(std::int64_t(StreamChannel::ringFrames()) *
                                                             500000 / std::int64_t(rate_)));
    } else {
      decoderWake_.wait(guard, [this] { return decoderQuit_ || decoderKick_; });
    }
  }
}

}  // namespace tavro::audio
