// The output on the desktop's sound server (PulseAudio, or PipeWire's pulse server): one
// playback stream through libpulse's asynchronous API on a threaded main loop. The
// server asks for sound and the engine's mixer fills what it asks for; Pause and Stop
// cork the stream at once and Play uncorks it, going on at the very next frame; a seek,
// Stop and a channel freed while it plays flush what is queued, so that what the user
// does is heard at once; the server's timing tells which frame is at the speaker, and
// the stream's volume on the server is the loudest channel's, so that a change of volume
// is heard at once too. See audio/internal.h for who calls which entry under which lock.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "audio/internal.h"

namespace tavro::audio {
namespace {

// How long Init waits for a sound server to answer and make the stream.
constexpr pa_usec_t kConnectWait = 1500 * PA_USEC_PER_MSEC;
// How often a server that went away is tried again.
constexpr pa_usec_t kReconnectInterval = 1000 * PA_USEC_PER_MSEC;
// Once nothing plays the stream is corked when what was queued has been heard, and this
// much later.
constexpr pa_usec_t kDrainMargin = 30 * PA_USEC_PER_MSEC;
constexpr int kFrameBytes = 4;  // 16-bit stereo
// The latency the stream asks for: two requests of a mix each, and about 10 ms for the
// server's own buffer.
constexpr int kServerLatencyFrames = 2 * kMixFrames + 1024;
// How often the server is asked for its timing while the stream plays: between two
// answers libpulse interpolates.
constexpr std::int64_t kTimingIntervalNs = 200'000'000;

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

struct PulseOutput::State {
  State(Engine& e, int r) : engine(e), rate(r), unheard(std::size_t(kDeviceFrames) * 2) {}

  Engine& engine;
  const int rate;

  // --- the main loop's lock held (its thread's callbacks, or a caller that took it)
  pa_threaded_mainloop* loop = nullptr;
  pa_mainloop_api* api = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  bool ready = false;       // the stream is made and connected
  bool opening = true;      // Init waits for the first stream
  bool openFailed = false;  // Init gives up: no server answers
  bool corkedNow = true;    // as last asked of the server
  float appliedGain = -1;   // the stream's volume on the server
  bool timingAsked = false;
  std::int64_t timingAskedAtNs = 0;
  std::string mediaName = "Tavro";
  pa_time_event* drainEvent = nullptr;
  pa_time_event* retryEvent = nullptr;
  pa_time_event* paceEvent = nullptr;
  pa_time_event* openTimeout = nullptr;
  std::vector<std::int16_t> unheard;  // what is mixed, unheard, while no server answers

  // --- the heard clock, guarded by clockLock: frame `clockFrame` of the engine's clock
  //     was at the speaker at `clockAtNs`, and the sound runs on from it unless corked
  mutable std::mutex clockLock;
  std::int64_t clockFrame = -1;
  std::int64_t clockAtNs = 0;
  bool clockRuns = false;
  mutable std::int64_t lastHeard = -1;  // what was told last: the frame never goes back
  std::atomic<bool> corked{true};

  std::int64_t heardAt_clockLocked(std::int64_t t) const {
    std::int64_t frame = clockFrame;
    if (clockRuns) frame += std::max<std::int64_t>(0, t - clockAtNs) * rate / 1000000000;
    frame = std::min(frame, engine.frameClock() - 1);  // what was not given yet is not heard
    lastHeard = std::max(lastHeard, frame);
    return lastHeard;
  }
  // The server's word is taken as it comes; what is told stays monotonic all the same.
  void setClock(std::int64_t frame, bool runs) {
    std::lock_guard guard(clockLock);
    clockFrame = frame;
    clockAtNs = nowNs();
    clockRuns = runs;
  }
  std::int64_t heardNow() const {
    std::lock_guard guard(clockLock);
    return heardAt_clockLocked(nowNs());
  }

  static timeval in(pa_usec_t after) {
    timeval tv{};
    pa_gettimeofday(&tv);
    pa_timeval_add(&tv, after);
    return tv;
  }
  pa_time_event* timer(pa_usec_t after, pa_time_event_cb_t cb) {
    const timeval tv = in(after);
    return api->time_new(api, &tv, cb, this);
  }
  void cancel(pa_time_event*& event) {
    if (event) api->time_free(event);
    event = nullptr;
  }

  pa_proplist* properties() const {
    pa_proplist* p = pa_proplist_new();
    pa_proplist_sets(p, PA_PROP_APPLICATION_NAME, "Tavro");
    pa_proplist_sets(p, PA_PROP_APPLICATION_ID, "tavro");
    pa_proplist_sets(p, PA_PROP_APPLICATION_ICON_NAME, "tavro");
    pa_proplist_sets(p, PA_PROP_MEDIA_ROLE, "music");
    pa_proplist_sets(p, PA_PROP_MEDIA_NAME, mediaName.c_str());
    return p;
  }

  // --- connecting, and connecting again
  bool connect() {
    pa_proplist* p = properties();
    context = pa_context_new_with_proplist(api, "Tavro", p);
    pa_proplist_free(p);
    if (!context) return false;
    pa_context_set_state_callback(context, &State::onContextState, this);
    // No server is started for the player: the desktop's is there, or SDL plays.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      dropConnection();
      return false;
    }
    return true;
  }
  void dropConnection() {
    ready = false;
    cancel(drainEvent);
    if (stream) {
      pa_stream_set_state_callback(stream, nullptr, nullptr);
      pa_stream_set_write_callback(stream, nullptr, nullptr);
      pa_stream_disconnect(stream);
      pa_stream_unref(stream);
      stream = nullptr;
    }
    if (context) {
      pa_context_set_state_callback(context, nullptr, nullptr);
      pa_context_disconnect(context);
      pa_context_unref(context);
      context = nullptr;
    }
  }
  void makeStream() {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, std::uint32_t(rate), 2};
    pa_proplist* p = properties();
    stream = pa_stream_new_with_proplist(context, mediaName.c_str(), &spec, nullptr, p);
    pa_proplist_free(p);
    if (!stream) return lost();
    pa_stream_set_state_callback(stream, &State::onStreamState, this);
    pa_stream_set_write_callback(stream, &State::onWrite, this);
    // The server asks for a mix at a time and plays from the first mix given. The whole
    // latency asked for is set so that the server's own part of it (about half of what is
    // left over two requests) stays short: what the server corks, flushes or turns down is
    // what was about to be heard. Without a latency asked for, a server's sink may run
    // seconds ahead.
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = std::uint32_t(kServerLatencyFrames * kFrameBytes);
    attr.prebuf = std::uint32_t(kMixFrames * kFrameBytes);
    attr.minreq = std::uint32_t(kMixFrames * kFrameBytes);
    attr.fragsize = std::uint32_t(-1);
    float gain = 1.0f;
    {
      std::lock_guard guard(engine.lock());
      gain = engine.outputGain_locked();
    }
    pa_cvolume volume;
    pa_cvolume_set(&volume, 2, pa_sw_volume_from_linear(gain));
    appliedGain = gain;
    corkedNow = true;
    const auto flags =
        pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(stream, nullptr, &attr, flags, &volume, nullptr) < 0) lost();
  }
  // The server went away (or refused the stream): try again in a while, and meanwhile
  // keep the tracks going at the pace of the sound.
  void lost() {
    ready = false;
    cancel(drainEvent);
    if (opening) {
      openFailed = true;
      pa_threaded_mainloop_signal(loop, 0);
      return;
    }
    corked.store(false);
    setClock(engine.frameClock(), true);
    if (!retryEvent) retryEvent = timer(kReconnectInterval, &State::onRetry);
    if (!paceEvent) paceEvent = timer(0, &State::onPace);
  }

  static void onContextState(pa_context* c, void* user) {
    auto* self = static_cast<State*>(user);
    switch (pa_context_get_state(c)) {
      case PA_CONTEXT_READY:
        self->makeStream();
        break;
      case PA_CONTEXT_FAILED:
      case PA_CONTEXT_TERMINATED:
        self->lost();
        break;
      default:
        break;
    }
  }
  static void onStreamState(pa_stream* s, void* user) {
    auto* self = static_cast<State*>(user);
    switch (pa_stream_get_state(s)) {
      case PA_STREAM_READY:
        self->ready = true;
        self->cancel(self->paceEvent);
        self->cancel(self->retryEvent);
        self->corked.store(true);
        self->setClock(self->engine.frameClock(), false);
        if (self->opening) {
          pa_threaded_mainloop_signal(self->loop, 0);
        } else {
          self->act();  // back on a server: go on as the engine wants
        }
        break;
      case PA_STREAM_FAILED:
      case PA_STREAM_TERMINATED:
        self->lost();
        break;
      default:
        break;
    }
  }
  static void onRetry(pa_mainloop_api*, pa_time_event*, const timeval*, void* user) {
    auto* self = static_cast<State*>(user);
    self->cancel(self->retryEvent);
    self->dropConnection();  // not from the lost connection's own callbacks
    if (!self->connect() && !self->retryEvent)
      self->retryEvent = self->timer(kReconnectInterval, &State::onRetry);
  }
  static void onPace(pa_mainloop_api*, pa_time_event* event, const timeval*, void* user) {
    auto* self = static_cast<State*>(user);
    bool wanted = false;
    {
      std::lock_guard guard(self->engine.lock());
      wanted = self->engine.wantsOutput_locked();
    }
    if (wanted) self->engine.mixCallback(self->unheard.data(), kDeviceFrames);
    const timeval tv = in(pa_usec_t(kDeviceFrames) * PA_USEC_PER_SEC / pa_usec_t(self->rate));
    self->api->time_restart(event, &tv);
  }
  static void onOpenTimeout(pa_mainloop_api*, pa_time_event*, const timeval*, void* user) {
    auto* self = static_cast<State*>(user);
    self->cancel(self->openTimeout);
    if (!self->ready) {
      self->openFailed = true;
      pa_threaded_mainloop_signal(self->loop, 0);
    }
  }
  static void onWrite(pa_stream*, std::size_t, void* user) {
    auto* self = static_cast<State*>(user);
    bool wanted = false;
    {
      std::lock_guard guard(self->engine.lock());
      wanted = self->engine.wantsOutput_locked();
    }
    // With nothing to play (the track ended) the request waits: the stream is corked once
    // what it has is heard, and filled when a channel plays.
    if (wanted) {
      self->fill();
    } else {
      self->act();
    }
  }
  static void onTiming(pa_stream* s, int success, void* user) {
    auto* self = static_cast<State*>(user);
    self->timingAsked = false;
    if (!success || s != self->stream) return;
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(s, &latency, &negative) != 0 || negative) return;
    const std::int64_t queued = std::int64_t(latency) * self->rate / 1000000;
    self->setClock(self->engine.frameClock() - queued, !self->corkedNow);
  }
  static void onDrained(pa_mainloop_api*, pa_time_event*, const timeval*, void* user) {
    auto* self = static_cast<State*>(user);
    self->cancel(self->drainEvent);
    bool wanted = false;
    {
      std::lock_guard guard(self->engine.lock());
      wanted = self->engine.wantsOutput_locked();
    }
    if (!wanted && self->ready) self->cork(true);
  }

  // --- the stream, the main loop's lock held
  void fill() {
    if (!ready) return;
    std::size_t room = pa_stream_writable_size(stream);
    if (room == std::size_t(-1)) return;
    for (std::size_t frames = room / kFrameBytes; frames > 0;) {
      void* data = nullptr;
      std::size_t bytes = std::min<std::size_t>(frames, kDeviceFrames) * kFrameBytes;
      if (pa_stream_begin_write(stream, &data, &bytes) < 0 || data == nullptr) return;
      const std::size_t n = std::min<std::size_t>(bytes / kFrameBytes, frames);
      if (n == 0) {
        pa_stream_cancel_write(stream);
        break;
      }
      engine.mixCallback(static_cast<std::int16_t*>(data), int(n));
      if (pa_stream_write(stream, data, n * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
      frames -= n;
    }
    askTiming();
  }
  void askTiming() {
    if (timingAsked || !ready || nowNs() - timingAskedAtNs < kTimingIntervalNs) return;
    timingAskedAtNs = nowNs();
    if (pa_operation* op = pa_stream_update_timing_info(stream, &State::onTiming, this)) {
      timingAsked = true;
      pa_operation_unref(op);
    }
  }
  void cork(bool on) {
    if (corkedNow == on) return;
    corkedNow = on;
    if (pa_operation* op = pa_stream_cork(stream, on ? 1 : 0, nullptr, nullptr)) pa_operation_unref(op);
    corked.store(on);
    setClock(heardNow(), !on);
  }
  // Does what the engine's state asks of the stream now.
  void act() {
    bool wanted = false, running = false;
    float gain = 1.0f;
    {
      std::lock_guard guard(engine.lock());
      wanted = engine.wantsOutput_locked();
      running = engine.running_locked();
      gain = engine.outputGain_locked();
    }
    if (!ready) {
      corked.store(!running);
      return;
    }
    if (gain != appliedGain) {
      appliedGain = gain;
      pa_cvolume volume;
      pa_cvolume_set(&volume, 2, pa_sw_volume_from_linear(gain));
      if (pa_operation* op = pa_context_set_sink_input_volume(context, pa_stream_get_index(stream), &volume,
                                                              nullptr, nullptr))
        pa_operation_unref(op);
    }
    if (wanted || !running) cancel(drainEvent);
    if (wanted) {
      cork(false);
      fill();
    } else if (!running) {
      cork(true);
    } else if (!corkedNow && !drainEvent) {
      const std::int64_t queued = std::max<std::int64_t>(0, engine.frameClock() - heardNow());
      drainEvent =
          timer(pa_usec_t(queued) * PA_USEC_PER_SEC / pa_usec_t(rate) + kDrainMargin, &State::onDrained);
    } else if (corkedNow) {
      corked.store(true);
    }
  }
  void flush() {
    if (ready) {
      if (pa_operation* op = pa_stream_flush(stream, nullptr, nullptr)) pa_operation_unref(op);
    }
    // What was queued is not heard: the next frame given is the next at the speaker.
    setClock(engine.frameClock(), !corkedNow);
    timingAskedAtNs = 0;
  }
};

std::unique_ptr<PulseOutput> PulseOutput::open(Engine& engine, int rate) {
  auto state = std::make_unique<State>(engine, rate);
  state->loop = pa_threaded_mainloop_new();
  if (!state->loop) return nullptr;
  state->api = pa_threaded_mainloop_get_api(state->loop);
  pa_threaded_mainloop_set_name(state->loop, "tavro-sound");
  if (pa_threaded_mainloop_start(state->loop) < 0) {
    pa_threaded_mainloop_free(state->loop);
    return nullptr;
  }
  pa_threaded_mainloop_lock(state->loop);
  bool opened = false;
  if (state->connect()) {
    state->openTimeout = state->timer(kConnectWait, &State::onOpenTimeout);
    while (!state->ready && !state->openFailed) pa_threaded_mainloop_wait(state->loop);
    state->cancel(state->openTimeout);
    opened = state->ready;
  }
  state->opening = false;
  if (!opened) state->dropConnection();
  pa_threaded_mainloop_unlock(state->loop);
  if (!opened) {
    pa_threaded_mainloop_stop(state->loop);
    pa_threaded_mainloop_free(state->loop);
    return nullptr;
  }
  return std::unique_ptr<PulseOutput>(new PulseOutput(std::move(state)));
}

PulseOutput::PulseOutput(std::unique_ptr<State> state) : state_(std::move(state)) {}

PulseOutput::~PulseOutput() {
  pa_threaded_mainloop_lock(state_->loop);
  state_->cancel(state_->drainEvent);
  state_->cancel(state_->retryEvent);
  state_->cancel(state_->paceEvent);
  state_->dropConnection();
  pa_threaded_mainloop_unlock(state_->loop);
  pa_threaded_mainloop_stop(state_->loop);
  pa_threaded_mainloop_free(state_->loop);
}

void PulseOutput::apply(const std::function<void()>& change, bool flush) {
  pa_threaded_mainloop_lock(state_->loop);
  change();
  if (flush) state_->flush();
  state_->act();
  pa_threaded_mainloop_unlock(state_->loop);
}

std::int64_t PulseOutput::heardFrame() const { return state_->heardNow(); }

bool PulseOutput::corked() const { return state_->corked.load(); }

void PulseOutput::setMediaName(const std::string& name) {
  pa_threaded_mainloop_lock(state_->loop);
  state_->mediaName = name.empty() ? "Tavro" : name;
  if (state_->ready) {
    pa_proplist* p = pa_proplist_new();
    pa_proplist_sets(p, PA_PROP_MEDIA_NAME, state_->mediaName.c_str());
    if (pa_operation* op = pa_stream_proplist_update(state_->stream, PA_UPDATE_REPLACE, p, nullptr, nullptr))
      pa_operation_unref(op);
    pa_proplist_free(p);
  }
  pa_threaded_mainloop_unlock(state_->loop);
}

}  // namespace tavro::audio
