// The playback layer's inside: the engine, its channels and its output, shared by the
// sources of audio/ and by nothing else. The public side is audio/layer.h.
//
// Threads and what they share
// - API thread(s): the exported functions. The engine's API mutex serialises them; it is
//   never taken by the threads below, so files are read and parsed under it. The GUI
//   thread calls them, and before its first call the player's start-up thread may open
//   the output and the first track (layer.h).
// - Mixer: the output's thread, in mixes of kMixFrames (two blocks of kBlockFrames), the
//   engine lock taken for each mix (Engine::mixCallback): it renders modules, copies
//   stream frames out of their rings, applies volume and panning, starts a queued next
//   channel at the frame after the last of the one before, and publishes for every
//   block each channel's level and position in its ring of heard blocks (Channel), with
//   the block's frame on the engine's clock; a query reads the block at heardFrame(),
//   the frame at the speaker now. The mixer never reads a file, never allocates and
//   never frees. (With device 0 the mixer is a test calling testing::Mix.)
// - Output on the sound server (PulseOutput, below): libpulse's threaded main loop, whose
//   write requests run the mixer; the server's timing gives the heard frame.
// - Output on SDL (SdlOutput): SDL's audio callback fills a device buffer (kDeviceFrames:
//   kMixesPerCallback mixes) and runs the mixer; heardFrame() follows the callbacks'
//   pace. The engine's output thread owns the device: open only while the output is
//   started and a channel plays (kLinger longer, for what was mixed to be heard; the
//   device Init opens waits kFirstPlayWait for a first channel), so that with nothing to
//   play there is no stream on the sound server and no thread of the layer wakes. A
//   device's first callback waits (releasing the engine lock) until there is music to
//   give it, so that no silence is written before the track. While open, the thread
//   looks at the device every kLossCheck and, when SDL has lost it (the sound server
//   went away), closes it and opens it again, trying every kReopenInterval; meanwhile it
//   mixes at the device's pace itself, unheard, so the tracks go on. It takes no lock
//   while it opens or closes, so no call waits on a sound server; the calls that change
//   what plays wake it.
// - Decoder: one thread while an output is open. It decodes every stream with
//   libsndfile, resamples with libsoxr and fills the stream's ring of chunks. It takes
//   the engine lock only to read a stream's seek and loop requests and to wait for work.
//   Without a device (device 0) there is no decoder thread: testing::Mix decodes what
//   the block needs on its caller's thread, then mixes, so tests are deterministic.
// - Library set-up: a thread the first Init with a device starts for libopenmpt's
//   one-time set-up, which ends when that is done; it takes no lock.
// The engine lock (Engine::lock_) is the one lock shared with the mixer; an API call
// holds it only to read or set a few fields, so it waits at most for one mix. The longest
// such hold is a module's seek, which libopenmpt makes by replaying the song up to its
// target from its initial state (a long song's last rows cost the most); a stream's
// seek under it is only a request, which the decoder carries out outside it.
// Lock order: API mutex, output lock (the main loop's lock on the sound server), engine
// lock.
#pragma once

#include <sndfile.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "audio/layer.h"
#include "audio/soxr_library.h"

namespace openmpt {
class module;
}  // namespace openmpt

namespace tavro::audio {

// Most frames mixed in one go; longer requests are mixed in pieces of this size.
constexpr int kBlockFrames = 1024;
// Frames mixed under one hold of the engine lock (two blocks, about 43 ms at 48000 Hz),
// and the stretch of sound a channel's level is the peak of.
constexpr int kMixFrames = 2 * kBlockFrames;
// Mixes of one output callback, the lock let go between them.
constexpr int kMixesPerCallback = 4;
// Frames of SDL's device buffer, which one output callback fills. On a sound server
// SDL's thread wakes several times for every buffer, each wake-up costing more than the
// mixing of a module, so a larger buffer costs less (the commit that chose this size has
// the figures). On SDL what a call changes is heard up to a buffer later; the output on
// the sound server (PulseOutput) keeps no such buffer.
constexpr int kDeviceFrames = kMixesPerCallback * kMixFrames;
// How long the device Init opens waits for a first channel to play before it closes (a
// start-up reads and plays the track of its command line straight after Init).
constexpr std::chrono::milliseconds kFirstPlayWait{500};
// How long the first mix after the output opens, or after its sound was flushed, waits for
// the streams that play to have its frames decoded (a few milliseconds unless the machine
// is busy), so that the sound starts with the track and not with a gap.
constexpr std::chrono::milliseconds kFirstDecodeWait{100};
// Most channels open at once.
constexpr int kMaxChannels = 256;
// Largest module file read into memory (a larger one is refused with
// AUDIO_ERR_MODULE_TOO_LARGE).
constexpr std::uintmax_t kMaxModuleFileBytes = 64u << 20;
// Largest length or position of a stream in bytes (one below AUDIO_LENGTH_UNKNOWN).
constexpr DWORD kMaxLengthBytes = AUDIO_LENGTH_UNKNOWN - 1;
// Stream sample rates accepted.
constexpr int kMinStreamRate = 1000;
constexpr int kMaxStreamRate = 768000;

// Owners of libsndfile's and libsoxr's handles.
struct SndfileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
struct SoxrDeleter {
  void operator()(soxr_t r) const { soxrLibrary()->destroy(r); }  // loaded, as r was made
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;
using SoxrPtr = std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDeleter>;

// A failure inside the layer; api.cpp turns it into the error code of the call.
struct Failure {
  AudioError code;
};
[[noreturn]] inline void fail(AudioError code) { throw Failure{code}; }

// The mixer's inner loops (mixer.cpp). Adds `frames` interleaved stereo frames of `src`,
// times `left` and `right` (not negative), to `mix`, and gives the peak magnitude of what
// it added on each side.
void addScaled(float* mix, const float* src, int frames, float left, float right, float* peakLeft,
               float* peakRight);
// `count` float samples to 16-bit: clipped to +-1, rounded; NaN gives the negative limit.
void toSamples(const float* in, std::int16_t* out, int count);

// What one render call produced.
struct Rendered {
  int frames = 0;      // frames written
  bool ended = false;  // the track has no more to play
};

// Channel state common to modules and streams.
class Channel {
 public:
  enum class Kind { Module, Stream };

  Channel(DWORD handle, Kind kind, DWORD freq) : handle_(handle), kind_(kind), freq_(freq) {}
  virtual ~Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  DWORD handle() const { return handle_; }
  Kind kind() const { return kind_; }
  DWORD frequency() const { return freq_; }

  // Mixer, engine lock held: adds what the channel plays in the next `frames` frames to
  // `mix` (interleaved stereo), using `scratch` (frames * 2 floats), its volume divided by
  // `outputGain` (the gain the output applies after the mix, above 0), and publishes the
  // block as beginning at frame `start` of the engine's clock. A channel whose track ends
  // stops playing; the result says how many frames it gave before.
  Rendered mixInto_locked(float* mix, float* scratch, int frames, std::int64_t start, float outputGain);
  // Mixer or API thread, engine lock held: starts the channel from where it is placed (a
  // queued next track: from its start, or a module's from its subsong's), looping with
  // `loop`.
  virtual void startQueued_locked(bool loop) = 0;

  // --- guarded by the engine lock: the track that starts, at the frame after this one's
  //     last, when this one ends (not looping); and its loop flag
  Channel* queuedNext = nullptr;
  bool queuedLoops = false;
  bool queuedSameVolume = false;  // queuedNext follows this channel's volume

  // --- written with the engine lock held, read anywhere
  std::atomic<bool> playing{false};  // started and not stopped, ended or freed
  std::atomic<int> volume{100};      // 0..100, linear gain
  std::atomic<int> pan{0};           // -100 (left only) .. 100 (right only)

  // --- published by the mixer (and by seeks), read anywhere
  std::atomic<DWORD> position{0};  // of the last frame mixed, in the encoding of BASS_ChannelGetPosition
  std::atomic<double> seconds{0};  // a module's time into its song at the same frame; 0 for a stream

  // What the mixer gave of the channel, block by block, so that a query tells what is heard
  // now: each block's first frame on the engine's frame clock, its length, the peak of what
  // it added (after volume and panning) and the position at its end. Written by the mixer
  // with the engine lock held, read anywhere without a lock (a block being rewritten is
  // skipped by its reader).
  struct HeardBlock {
    std::int64_t start = 0;
    int frames = 0;
    DWORD level = 0;
    DWORD position = 0;
    double seconds = 0;
  };
  // Mixer, engine lock held: publishes the block the channel just mixed.
  void publish_locked(const HeardBlock& block);
  // Any thread: the newest block published that began at or before `frame` (of those
  // mixed since the channel was last placed, when `sincePlaced`); none when there is none.
  std::optional<HeardBlock> blockAt(std::int64_t frame, bool sincePlaced) const;
  // Any thread: whether any block published since the channel was placed, from the one
  // heard at `frame` on, ends at `where`, or the mixer's own position is `where`.
  bool reaches(DWORD where, std::int64_t frame) const;
  // Any thread: whether the first frame mixed since the channel was last placed is heard
  // by `frame`.
  bool heardBy(std::int64_t frame) const;
  // Any thread: where the channel was last placed from outside the mixer, and that place's
  // time.
  DWORD placedPosition() const { return placed_.load(std::memory_order_acquire); }
  double placedSeconds() const { return placedSeconds_.load(std::memory_order_acquire); }

  // Engine lock held, or the channel not yet shared: the channel is placed at `where`
  // from outside the mixer (a load, a seek, a start); the blocks mixed before are no longer
  // its place, and the next block the mixer gives begins its new stretch.
  void placeAt_locked(DWORD where, double time = 0) {
    position.store(where);
    seconds.store(time);
    placedSeconds_.store(time, std::memory_order_release);
    placed_.store(where, std::memory_order_release);
    placedFrom_.store(kPlacedPending, std::memory_order_release);
  }

 protected:
  // Mixer, engine lock held: renders up to `frames` stereo frames into `out`.
  virtual Rendered render_locked(float* out, int frames) = 0;

 private:
  // Blocks kept: more than the longest stretch mixed ahead of the speaker (a device
  // buffer, or the sound server's buffer and latency).
  static constexpr std::size_t kHeardBlocks = 48;
  static constexpr std::int64_t kPlacedPending = INT64_MAX;  // placed, no block mixed since
  // A slot's version is its block's start; kRewriting while the mixer writes it.
  static constexpr std::int64_t kRewriting = INT64_MIN;
  struct HeardSlot {
    std::atomic<std::int64_t> start{kRewriting};
    std::atomic<int> frames{0};
    std::atomic<DWORD> level{0};
    std::atomic<DWORD> position{0};
    std::atomic<double> seconds{0};
  };
  // Reads slot `i` whole; none when the mixer rewrites it meanwhile or it was never written.
  std::optional<HeardBlock> read(std::size_t i) const;

  // --- immutable
  const DWORD handle_;
  const Kind kind_;
  const DWORD freq_;

  // --- written by the mixer (placements under the engine lock too), read anywhere
  std::array<HeardSlot, kHeardBlocks> heard_{};
  std::atomic<std::uint32_t> published_{0};  // blocks published so far
  std::atomic<DWORD> placed_{0};
  std::atomic<double> placedSeconds_{0};
  std::atomic<std::int64_t> placedFrom_{kPlacedPending};  // first frame mixed since placed
};

// How modules sound (AudioSetModuleSound).
struct ModuleSound {
  int separationPercent = 100;
  int interpolationTaps = 8;
  bool amigaResampler = false;
};

// A module held in memory and rendered by libopenmpt.
class ModuleChannel final : public Channel {
 public:
  // A libopenmpt module with the log it writes to (discarded).
  struct Loaded;
  struct LoadedDeleter {
    void operator()(Loaded* loaded) const;
  };
  using LoadedPtr = std::unique_ptr<Loaded, LoadedDeleter>;

  // Parses `bytes` into a module with the settings of `flags` (MUSIC_FLAG_*), sounding as
  // `sound` says, at its first subsong. No lock is needed or taken. Fails with
  // AUDIO_ERR_FILE_FORMAT when libopenmpt refuses the bytes.
  static LoadedPtr parse(std::span<const std::byte> bytes, DWORD flags, const ModuleSound& sound = {});
  // libopenmpt does a set-up of its own once per process, in the first module it creates,
  // which costs several times a later module's load. Any thread, no lock: done on a
  // thread of its own while Init opens the device, a first load right after Init finds it
  // done, or under way.
  static void prepareLibrary() noexcept;
  // What prepareLibrary gives libopenmpt: the smallest module it takes, an XM of one
  // empty pattern. Bytes that are no module would do the set-up as well, but every one of
  // libopenmpt's format loaders would try them first, paging in about 300 KiB of its code
  // that the modules a player opens never use; an XM is found among the first formats.
  static std::vector<std::byte> preparationModule();

  ModuleChannel(DWORD handle, DWORD outputRate, DWORD flags, LoadedPtr loaded);
  ~ModuleChannel() override;

  const std::string& title() const { return title_; }
  int orderCount() const { return int(rowsOfOrder_.size()); }
  // Play length in seconds of the subsong that plays, measured at load and at each
  // choice of a subsong (MUSIC_FLAG_CALCLEN); negative when not measured. API mutex held.
  double durationSeconds() const { return duration_; }
  int subsongCount() const { return subsongs_; }
  int subsong() const { return subsong_; }  // API mutex held
  // Whether (order, row) is a place the module can play from.
  bool isPlace(int order, int row) const;

  // API thread, engine lock held. Plays from (order, row) with or without looping. With
  // `reset` the module starts over as from a fresh load: libopenmpt's seek replays the
  // song from its start to the place, so every channel, tempo and volume is as a fresh
  // start has it there. `atPlayingPlace` says that (order, row) is where the channel is
  // heard or mixed ahead now: played there while playing, it goes on untouched.
  void play_locked(int order, int row, bool loop, bool reset, bool atPlayingPlace);
  // API thread, engine lock held: moves to (order, row), or to `seconds` into the song,
  // playing or not.
  void seek_locked(int order, int row);
  void seekSeconds_locked(double seconds);
  // A queued module starts where it is placed: at the start of its subsong.
  void startQueued_locked(bool loop) override {
    const DWORD at = position.load(std::memory_order_relaxed);
    play_locked(LOWORD(at), HIWORD(at), loop, false, false);
  }
  // API thread, API mutex and engine lock held: how the module sounds from the next mix on.
  void applySound_locked(const ModuleSound& sound);
  // API thread, API mutex and engine lock held: makes subsong `index` (< subsongCount())
  // the one that plays, placed at its start.
  void selectSubsong_locked(int index);
  // API thread, engine lock held: the words AudioChannelGetInfo tells of `key` into
  // `out`; false for a key it does not know.
  bool info_locked(std::string_view key, std::string& out) const;

 protected:
  Rendered render_locked(float* out, int frames) override;

 private:
  static void applySound(openmpt::module& module, const ModuleSound& sound);

  // --- immutable
  const DWORD outputRate_;
  const DWORD flags_;
  std::string title_;
  std::vector<int> rowsOfOrder_;  // rows of the pattern each order plays (0: not playable)
  int subsongs_ = 1;

  // --- written under the API mutex and the engine lock, read under either
  double duration_ = -1;
  int subsong_ = 0;

  // --- guarded by the engine lock
  LoadedPtr module_;
  bool atEnd_ = false;  // the mixer reached the end of the song
};

// What a stream's file says of itself (AudioChannelGetInfo's keys for a stream but "rate",
// "channels" and "seconds"), read when it is opened. No lock needed or taken.
using StreamWords = std::vector<std::pair<std::string, std::string>>;
StreamWords readStreamWords(SNDFILE* file, const SF_INFO& info);

// A sample stream decoded by libsndfile on the decoder thread, resampled to the output
// rate by libsoxr and handed to the mixer through a ring of chunks. "Decoder side" below
// is the decoder thread, or testing::Mix's caller when there is no device (never both).
class StreamChannel final : public Channel {
 public:
  // Opens and checks `path` (no lock needed or taken): libsndfile must recognise a real
  // header (headerless data it would guess from the extension is refused) and decode at
  // least one frame.
  static std::shared_ptr<StreamChannel> open(DWORD handle, const std::string& path, DWORD outputRate);
  ~StreamChannel() override;

  // Length in bytes of the stream decoded as 16-bit samples at its own rate and channels;
  // AUDIO_LENGTH_UNKNOWN while the file has not told it and the decoder has not reached
  // its end yet. Any thread.
  DWORD lengthBytes() const;
  int sourceChannels() const { return srcChannels_; }
  // The words AudioChannelGetInfo tells of `key` into `out`; false for a key it does not
  // know. Any thread.
  bool info(std::string_view key, std::string& out) const;

  // API thread, engine lock held. Plays, from the start when `flush` (or when the stream
  // has already played to its end), looping with `loop`.
  void play_locked(bool flush, bool loop);
  // API thread, engine lock held: moves to source frame `frame` (0..frames).
  void seekFrame_locked(std::int64_t frame);
  void startQueued_locked(bool loop) override { play_locked(false, loop); }
  // Engine lock held: whether the ring holds `frames` frames of the current place (or
  // the stream's end), so that a mix of that many frames will not run dry.
  bool ready_locked(int frames) const;

  // Decoder side: decodes one chunk into the ring if there is room and anything left to
  // decode, taking `engineLock` briefly to read the requests. True if it did work.
  bool decode(std::mutex& engineLock);

  // Output frames a ring holds.
  static constexpr int ringFrames() { return kChunkFrames * kRingChunks; }

 protected:
  Rendered render_locked(float* out, int frames) override;

 private:
  static constexpr int kChunkFrames = 1024;  // output frames per chunk
  // About 680 ms at 48000 Hz: the decoder fills the ring and sleeps until half of it is
  // played, so that it wakes about three times a second (each wake-up of a thread costs
  // more than a chunk's decoding on a busy machine).
  static constexpr int kRingChunks = 32;
  static constexpr int kReadFrames = 2048;  // source frames per libsndfile read
  static constexpr std::int64_t kUnknownFrames = -1;

  struct Chunk {
    std::uint32_t generation = 0;  // the seek this chunk belongs to
    int frames = 0;
    bool last = false;       // the stream ends after this chunk (unless it loops)
    bool passStart = false;  // the first chunk after a wrap to the stream's start
    double srcStart = 0;     // source frame heard at the chunk's first frame
    std::array<float, std::size_t(kChunkFrames) * 2> data{};
  };

  StreamChannel(DWORD handle, const std::string& path, SndfilePtr file, const SF_INFO& info, DWORD outputRate,
                SoxrPtr resampler);

  // Decoder side helpers.
  void startAt(std::int64_t frame);  // decoding starts over at `frame`
  bool seekFile(std::int64_t frame);
  int readSource();  // refills the input planes; returns frames read
  void interleave(const float* left, const float* right, float* out, std::size_t frames) const;
  int produce(Chunk& chunk, bool loop);
  DWORD bytesOf(std::int64_t frames) const;  // in the position encoding, at most kMaxLengthBytes

  // --- immutable
  const std::string path_;
  const int srcChannels_;
  const int planes_;             // 1 for mono, else 2 (the first two channels)
  const bool mayHoldNonFinite_;  // float samples in the file: NaN and infinity are possible
  const double srcPerOut_;       // source frames per output frame

  // --- written by the decoder side (or known from the file's header), read anywhere
  std::atomic<std::int64_t> frames_;  // source frames in the file; kUnknownFrames until known

  // --- guarded by the engine lock (API thread writes, decoder reads)
  std::uint32_t generation_ = 1;  // bumped by every seek
  std::int64_t seekFrame_ = 0;
  bool loop_ = false;

  // --- the ring: written by the decoder, read by the mixer (which holds the engine lock;
  //     a seek, also under the engine lock, empties it)
  std::unique_ptr<Chunk[]> ring_;
  std::atomic<std::uint32_t> writeIndex_{0};
  std::atomic<std::uint32_t> readIndex_{0};

  // --- mixer side, engine lock held
  int readOffset_ = 0;  // frames already taken from the chunk at readIndex_
  bool atEnd_ = false;  // the mixer played the last chunk of the current generation

  // --- decoder side only
  SndfilePtr file_;
  SoxrPtr resampler_;  // null when the rates are equal
  std::uint32_t servedGeneration_ = 0;
  bool inputDone_ = false;         // no more source frames for this generation
  bool lastSent_ = false;          // the chunk marked last is in the ring
  bool nextStartsPass_ = false;    // the next chunk is the first after a wrap
  std::vector<float> readBuffer_;  // kReadFrames * srcChannels_, as libsndfile reads them
  // Source frames not yet resampled, one plane per side (a mono stream has one plane and
  // is resampled once), and the resampler's output planes.
  std::vector<float> inLeft_, inRight_, outLeft_, outRight_;
  // --- immutable (declared here to be read from file_ as it is made)
  const StreamWords words_;
  // --- decoder side only
  std::size_t inOffset_ = 0, inFrames_ = 0;
  std::int64_t fileFrame_ = 0;     // source frame the next libsndfile read gives
  double srcBase_ = 0;             // source frame of the first output frame since the last seek or wrap
  std::int64_t outSinceBase_ = 0;  // output frames produced since then
};

// A hold on SDL's audio subsystem, which every SdlOutput needs. Letting the last hold go
// lets SDL's driver go, so that a sound server that went away is connected to afresh.
// Taken and let go on one thread at a time (the API thread in Init, then the output
// thread). Fails with AUDIO_ERR_NO_DEVICE.
class SdlAudio {
 public:
  SdlAudio();
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
};

// SDL's output device, calling the engine's mixer from SDL's audio thread; opened and
// closed while an SdlAudio is held.
class SdlOutput {
 public:
  // Opens `device` (-1: the default; n >= 1: SDL's n-th output) at `rate` Hz, stereo,
  // 16-bit, a device buffer of `frames`, and starts it. Fails with
  // AUDIO_ERR_NO_DEVICE or AUDIO_ERR_BAD_DEVICE.
  static std::unique_ptr<SdlOutput> open(int device, int rate, class Engine* engine,
                                         int frames = kDeviceFrames);
  // Closes the device; SDL waits for a running callback to return.
  ~SdlOutput();
  SdlOutput(const SdlOutput&) = delete;
  SdlOutput& operator=(const SdlOutput&) = delete;

  // Whether SDL has given the device up (its sound server went away, its file cannot be
  // written): SDL then goes on calling the callback, but nothing is heard.
  bool lost() const;

 private:
  explicit SdlOutput(unsigned id) : id_(id) {}
  unsigned id_;
};

// The output on the desktop's sound server: a libpulse stream whose write requests the
// engine's mixer fills, on the threaded main loop's own thread. Its entries, when each is
// called and what it may take:
// - open: the API thread in Init, API mutex held; connects and makes the stream, corked.
// - apply: the API thread, API mutex held, no other lock; runs the call's `change` (which
//   takes the engine lock itself) with the main loop's lock held, so that no mix comes
//   between it and what follows: with `flush` the sound queued ahead of the speaker is
//   dropped; then the stream is corked or uncorked as the engine wants it, given the
//   engine's output gain as its volume, and filled.
// - the write request and the timing reply: the main loop's thread, its lock held; they
//   take the engine lock for each mix (through Engine::mixCallback).
// - heardFrame, corked: any thread, no lock but a moment of the clock's own.
// - setMediaName: the API thread, API mutex held.
// - the destructor: the API thread in Free, API mutex held; no callback runs after it.
// A server that goes away is connected to again, once a second; meanwhile the main loop's
// thread mixes at the pace of the sound, unheard, so that the tracks go on. Lock order:
// the main loop's lock, then the engine lock.
class PulseOutput {
 public:
  // Null when no sound server answers.
  static std::unique_ptr<PulseOutput> open(Engine& engine, int rate);
  ~PulseOutput();
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;

  void apply(const std::function<void()>& change, bool flush);
  // The frame of the engine's clock at the speaker now (it does not move while corked).
  std::int64_t heardFrame() const;
  bool corked() const;
  void setMediaName(const std::string& name);

  struct State;

 private:
  explicit PulseOutput(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The name SDL's device gives its stream on a sound server, for the devices opened from now
// on (the name of the track that plays). API thread, API mutex held.
void setSdlStreamName(const std::string& name);

// The one engine of the process.
class Engine {
 public:
  static Engine& instance();
  ~Engine();

  // The exported functions' work, each called with no lock held; each fails by fail().
  void openOutput(int device, DWORD freq, DWORD flags, bool deviceOpenFails);
  void closeOutput();
  void startOutput();
  void pauseOutput();
  void stopOutput();
  DWORD loadModule(const char* path, DWORD flags);
  DWORD openStream(const char* path);
  const char* moduleTitle(DWORD handle);
  DWORD moduleLength(DWORD handle, bool playLength);
  DWORD streamLength(DWORD handle);
  void streamFormat(DWORD handle, DWORD* rate, DWORD* channels);
  void freeChannel(DWORD handle, Channel::Kind kind);
  void playModule(DWORD handle, DWORD pos, int flags, bool reset);
  void playStream(DWORD handle, bool flush, DWORD flags);
  DWORD channelState(DWORD handle);
  void channelSettings(DWORD handle, DWORD* freq, DWORD* volume, int* pan);
  void changeChannelSettings(DWORD handle, int freq, int volume, int pan);
  DWORD channelLevel(DWORD handle);
  DWORD channelPosition(DWORD handle);
  void seekChannel(DWORD handle, DWORD pos);
  void queueNext(DWORD current, DWORD next, DWORD flags);
  bool channelHeard(DWORD handle);
  void setMediaName(const char* name);
  void setModuleSound(DWORD separationPercent, DWORD interpolationTaps, bool amigaResampler);
  DWORD subsongCount(DWORD handle);
  void selectSubsong(DWORD handle, DWORD index);
  DWORD subsong(DWORD handle);
  double musicSeconds(DWORD handle);
  void seekMusicSeconds(DWORD handle, double seconds);
  // The words AudioChannelGetInfo gives of `key` into `out`.
  void channelInfo(DWORD handle, const char* key, std::string& out);

  // SDL's audio thread: mixes `frames` frames into `out`.
  void mixFromDevice(std::int16_t* out, int frames) noexcept;
  // One output callback of `frames` (at most kDeviceFrames): a mix at a time, each under
  // the lock; the first callback after the output opens or its sound is flushed first
  // waits for the music. The output's thread (SDL's, the sound server's main loop), or the
  // API thread while the sound server's main loop is held.
  void mixCallback(std::int16_t* out, int frames);
  // The frame of the frame clock heard now.
  std::int64_t heardFrame() const;
  // The level of what `channel` gives that is heard now (0 while the output is silent).
  DWORD heardLevel(const Channel& channel) const;
  // The position of what is heard now: the end of the block heard, or where a seek placed
  // the channel until what the mixer gave since is heard.
  DWORD heardPosition(const Channel& channel) const;
  double heardSeconds(const Channel& channel) const;

  // For the sound server's output, engine lock held: whether the output is started and a
  // channel plays, whether it is started, and the gain it applies after the mix.
  bool wantsOutput_locked() const;
  bool running_locked() const { return running_.load(); }
  float outputGain_locked() const { return outputGain_.load(); }
  // The first mix after the sound was flushed waits a moment for the streams that play.
  void holdFirstMix_locked();
  std::mutex& lock() { return lock_; }
  std::int64_t frameClock() const { return frameClock_.load(std::memory_order_acquire); }
  // testing::Mix (a block at a time) and testing::MixCallback (`frames` as one callback
  // of that size, at most a device buffer): mixes with device 0, first decoding what the
  // streams need.
  bool mixForTest(std::int16_t* out, int frames, bool oneCallback);

 private:
  Engine() = default;

  std::shared_ptr<Channel> channelOf(DWORD handle) const;  // API mutex held
  DWORD newHandle();                                       // API mutex held
  void add(const std::shared_ptr<Channel>& channel, std::shared_ptr<StreamChannel> stream);
  void mix_locked(std::int16_t* out, int frames);
  // Runs `change` (which takes the engine lock itself) and lets the output act on it: the
  // sound server's output flushes with `flush` and corks, uncorks, sets its gain and fills;
  // SDL's looks again.
  void changePlayback(bool flush, const std::function<void()>& change);
  // Engine lock held: the gain the sound server applies, the loudest playing (or queued)
  // channel's volume, so that a change of it is heard at once; the mixer divides by it.
  void updateOutputGain_locked();
  void wakeDecoder_locked();
  void decoderLoop();
  void stopDecoder();      // API mutex held, engine lock not held
  void joinLibraryPrep();  // API mutex held
  // The output thread (output_sdl.cpp), started with SDL's audio held and the device Init
  // opened, which it closes unless a channel plays soon.
  void startOutputThread(std::unique_ptr<SdlAudio> audio,
                         std::unique_ptr<SdlOutput> output);  // API mutex held
  void stopOutputThread();                                    // API mutex held, closes the device
  void outputLoop(std::unique_ptr<SdlAudio> audio, std::unique_ptr<SdlOutput> output);
  void kickOutput();  // no lock held but the API mutex: the output looks again
  // A device about to open holds its first callback until there is music to give it.
  std::unique_ptr<SdlOutput> openDevice(int frames, std::chrono::steady_clock::duration wait);
  // Closes `output`, letting a held first callback go first.
  void closeDevice(std::unique_ptr<SdlOutput>& output);
  // SDL's audio thread, lock_ held by `guard`: the first callback of a device waits until a
  // channel plays and every playing stream has the callback's frames decoded, so that the
  // first buffer the device gets is the track's and not silence.
  void awaitFirstSound_locked(std::unique_lock<std::mutex>& guard, int frames);

  // --- API side, guarded by api_
  std::mutex api_;
  bool initialised_ = false;
  int device_ = 0;
  DWORD rate_ = 0;
  std::thread decoder_;
  std::thread libraryPrep_;  // libopenmpt's set-up, started by the first Init with a device
  bool libraryPrepStarted_ = false;
  std::thread outputThread_;
  std::map<DWORD, std::shared_ptr<Channel>> channels_;
  ModuleSound moduleSound_;  // API mutex held
  // Whether the output is the sound server's, for the output's own thread (which must not
  // read pulse_ while the API thread lets it go).
  std::atomic<bool> onServer_{false};
  DWORD nextHandle_ = 1;

  // --- guarded by outputLock_ (API side and the output thread); the device itself is
  //     the output thread's alone
  std::mutex outputLock_;
  std::condition_variable outputWake_;
  bool outputQuit_ = false;
  bool outputKick_ = false;  // something changed that the output thread should look at

  // --- guarded by lock_ (shared with the mixer and the decoder)
  std::mutex lock_;
  std::condition_variable decoderWake_;
  std::atomic<bool> running_{false};  // output started (not paused or stopped); written under lock_
  std::array<Channel*, kMaxChannels> mixList_{};
  int mixCount_ = 0;
  std::vector<std::shared_ptr<StreamChannel>> decodeList_;
  bool decoderQuit_ = false;
  bool decoderKick_ = false;  // something changed that the decoder should look at

  // --- the first callback of a device (SDL's audio thread) and whoever changes what plays
  std::condition_variable firstSoundWake_;
  bool holdFirstCallback_ = false;                   // the device's first callback has not mixed yet
  std::chrono::steady_clock::time_point holdUntil_;  // it waits for a channel to play until then

  // --- the sound server's output, when the output is on it (set in Init, reset in Free)
  std::unique_ptr<PulseOutput> pulse_;
  std::string mediaName_;  // guarded by api_

  // --- the frame clock: frames the mixer has given the output since Init (written by the
  //     mixer under lock_, read anywhere); the gain the output applies after the mix
  std::atomic<std::int64_t> frameClock_{0};
  std::atomic<float> outputGain_{1.0f};
  // Where a position is read from at least, once the output paused or stopped without a
  // sound server: the frames mixed ahead then are where the channels go on (API side).
  std::atomic<std::int64_t> positionFloor_{0};
  // --- guarded by callbackLock_ (the mixer, and the readers of the heard frame): the
  //     last output callback without a sound server, whose first frame is heard as it
  //     returns and the rest at the rate of the sound
  mutable std::mutex callbackLock_;
  std::int64_t callbackStart_ = 0;
  int callbackFrames_ = 0;
  std::int64_t callbackEndNs_ = 0;

  // --- mixer only, lock_ held
  std::vector<float> mixBuffer_;
  std::vector<float> scratch_;
  std::vector<Channel*> started_;  // queued tracks started in the block being mixed
};

}  // namespace tavro::audio
