// The mixer, common to every kind of channel: one block of every playing channel added
// into a float mix with its volume and panning, each channel's level taken from what it
// added, and the mix turned into clipped 16-bit samples. The two inner loops use SSE2
// (every x86-64) where available, plain loops elsewhere.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavro::audio {
namespace {

// 0..128 from a peak magnitude (1.0 is full scale).
WORD levelOf(float peak) { return WORD(std::min(128.0f, peak * 128.0f + 0.5f)); }

}  // namespace

void addScaled(float* mix, const float* src, int frames, float left, float right, float* peakLeft,
               float* peakRight) {
  float pl = 0, pr = 0;
  int i = 0;
#if defined(__SSE2__)
  const __m128 gains = _mm_setr_ps(left, right, left, right);
  const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  __m128 peakA = _mm_setzero_ps(), peakB = _mm_setzero_ps();
  for (; i + 4 <= frames; i += 4) {  // four frames: two vectors of left, right, left, right
    const __m128 a = _mm_loadu_ps(src + 2 * i);
    const __m128 b = _mm_loadu_ps(src + 2 * i + 4);
    // MAXPS returns its second operand when the first is NaN: a NaN never becomes the peak.
    peakA = _mm_max_ps(_mm_and_ps(a, absMask), peakA);
    peakB = _mm_max_ps(_mm_and_ps(b, absMask), peakB);
    _mm_storeu_ps(mix + 2 * i, _mm_add_ps(_mm_loadu_ps(mix + 2 * i), _mm_mul_ps(a, gains)));
    _mm_storeu_ps(mix + 2 * i + 4, _mm_add_ps(_mm_loadu_ps(mix + 2 * i + 4), _mm_mul_ps(b, gains)));
  }
  float lanes[4];
  _mm_storeu_ps(lanes, _mm_max_ps(peakA, peakB));
  pl = std::max(lanes[0], lanes[2]);
  pr = std::max(lanes[1], lanes[3]);
#endif
  for (; i < frames; ++i) {
    const float l = src[2 * i], r = src[2 * i + 1];
    pl = std::fabs(l) > pl ? std::fabs(l) : pl;
    pr = std::fabs(r) > pr ? std::fabs(r) : pr;
    mix[2 * i] += l * left;
    mix[2 * i + 1] += r * right;
  }
  // The gains are not negative: the peak of what is added is the source's peak times them.
  *peakLeft = pl * left;
  *peakRight = pr * right;
}

void toSamples(const float* in, std::int16_t* out, int count) {
  int i = 0;
#if defined(__SSE2__)
  const __m128 scale = _mm_set1_ps(32767.0f), low = _mm_set1_ps(-32767.0f), high = _mm_set1_ps(32767.0f);
  for (; i + 8 <= count; i += 8) {
    // Clip first (MAXPS turns NaN into the low limit), then round and pack.
    __m128 a = _mm_mul_ps(_mm_loadu_ps(in + i), scale);
    __m128 b = _mm_mul_ps(_mm_loadu_ps(in + i + 4), scale);
    a = _mm_min_ps(_mm_max_ps(a, low), high);
    b = _mm_min_ps(_mm_max_ps(b, low), high);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b)));
  }
#endif
  for (; i < count; ++i) {
    float v = in[i] * 32767.0f;
    v = v > -32767.0f ? v : -32767.0f;  // NaN fails the test: the low limit
    v = v < 32767.0f ? v : 32767.0f;
    out[i] = std::int16_t(std::lrint(v));
  }
}

Rendered Channel::mixInto_locked(float* mix, float* scratch, int frames, std::int64_t start,
                                 float outputGain) {
  const Rendered r = render_locked(scratch, frames);
  const float gain = float(volume.load(std::memory_order_relaxed)) / 100.0f / outputGain;
  const int p = pan.load(std::memory_order_relaxed);
  const float left = gain * (p > 0 ? float(100 - p) / 100.0f : 1.0f);
  const float right = gain * (p < 0 ? float(100 + p) / 100.0f : 1.0f);
  float peakL = 0, peakR = 0;
  addScaled(mix, scratch, r.frames, left, right, &peakL, &peakR);
  if (r.frames > 0) {
    // The level published is of what is heard: the output's gain comes after the mix.
    publish_locked({start, r.frames, MAKELONG(levelOf(peakL * outputGain), levelOf(peakR * outputGain)),
                    position.load(std::memory_order_relaxed), seconds.load(std::memory_order_relaxed)});
  }
  if (r.ended) playing.store(false, std::memory_order_relaxed);
  return r;
}

void Channel::publish_locked(const HeardBlock& block) {
  const std::uint32_t n = published_.load(std::memory_order_relaxed);
  HeardSlot& slot = heard_[n % kHeardBlocks];
  // A reader that sees the slot's version unchanged around its reads has read it whole.
  // Sequentially consistent throughout (no fences, which the thread sanitizer cannot
  // follow): a field the reader saw rewritten comes after the version's kRewriting in the
  // one order of these accesses, so its second look at the version sees the change. A
  // block is published every 1024 frames: the stores' cost does not count.
  slot.start.store(kRewriting);
  slot.frames.store(block.frames);
  slot.level.store(block.level);
  slot.position.store(block.position);
  slot.seconds.store(block.seconds);
  slot.start.store(block.start);
  published_.store(n + 1, std::memory_order_release);
  if (placedFrom_.load(std::memory_order_relaxed) == kPlacedPending)
    placedFrom_.store(block.start, std::memory_order_release);
}

std::optional<Channel::HeardBlock> Channel::read(std::size_t i) const {
  const HeardSlot& slot = heard_[i % kHeardBlocks];
  const std::int64_t version = slot.start.load();
  if (version == kRewriting) return std::nullopt;
  HeardBlock block{version, slot.frames.load(), slot.level.load(), slot.position.load(), slot.seconds.load()};
  if (slot.start.load() != version) return std::nullopt;
  return block;
}

std::optional<Channel::HeardBlock> Channel::blockAt(std::int64_t frame, bool sincePlaced) const {
  const std::int64_t from = sincePlaced ? placedFrom_.load(std::memory_order_acquire) : INT64_MIN;
  const std::uint32_t n = published_.load(std::memory_order_acquire);
  // Newest first: blocks are published in the order of their frames.
  for (std::uint32_t back = 0; back < std::min<std::uint32_t>(n, kHeardBlocks); ++back) {
    const auto block = read(n - 1 - back);
    if (!block) continue;
    if (block->start < from) break;
    if (block->start <= frame) return block;
  }
  return std::nullopt;
}

bool Channel::reaches(DWORD where, std::int64_t frame) const {
  if (position.load(std::memory_order_relaxed) == where) return true;
  const std::int64_t from = placedFrom_.load(std::memory_order_acquire);
  if (from == kPlacedPending) return placed_.load(std::memory_order_acquire) == where;
  const std::uint32_t n = published_.load(std::memory_order_acquire);
  for (std::uint32_t back = 0; back < std::min<std::uint32_t>(n, kHeardBlocks); ++back) {
    const auto block = read(n - 1 - back);
    if (!block) continue;
    if (block->start < from) break;
    if (block->position == where) return true;
    if (block->start <= frame) break;  // the block heard now is the oldest that counts
  }
  return false;
}

bool Channel::heardBy(std::int64_t frame) const {
  return placedFrom_.load(std::memory_order_acquire) <= frame;
}

void Engine::mix_locked(std::int16_t* out, int frames) {
  while (frames > 0) {
    const int n = std::min(frames, kBlockFrames);
    const std::int64_t start = frameClock_.load(std::memory_order_relaxed);
    if (!running_.load(std::memory_order_relaxed)) {
      std::memset(out, 0, std::size_t(n) * 2 * sizeof(std::int16_t));
    } else {
      std::fill_n(mixBuffer_.data(), std::size_t(n) * 2, 0.0f);
      const float gain = outputGain_.load(std::memory_order_relaxed);
      const float mixGain = gain > 0 ? gain : 1.0f;  // muted: the output gives silence
      started_.clear();
      for (int i = 0; i < mixCount_; ++i) {
        Channel* channel = mixList_[std::size_t(i)];
        if (!channel->playing.load(std::memory_order_relaxed)) continue;
        if (std::find(started_.begin(), started_.end(), channel) != started_.end()) continue;
        Rendered r = channel->mixInto_locked(mixBuffer_.data(), scratch_.data(), n, start, mixGain);
        // A track queued after this one starts at the frame after its last, in this block;
        // and so on, should the next be shorter than the rest of the block.
        int offset = r.frames;
        for (Channel* ending = channel; r.ended && ending->queuedNext != nullptr;) {
          Channel* next = ending->queuedNext;
          ending->queuedNext = nullptr;
          next->startQueued_locked(ending->queuedLoops);
          started_.push_back(next);  // capacity reserved at Init: no allocation
          if (offset == n) break;    // it begins the next block
          r = next->mixInto_locked(mixBuffer_.data() + 2 * offset, scratch_.data(), n - offset,
                                   start + offset, mixGain);
          offset += r.frames;
          ending = next;
        }
      }
      toSamples(mixBuffer_.data(), out, 2 * n);
    }
    frameClock_.store(start + n, std::memory_order_release);
    out += 2 * n;
    frames -= n;
  }
}

}  // namespace tavro::audio
