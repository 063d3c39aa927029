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

void Channel::mixInto_locked(float* mix, float* scratch, int frames, bool firstBlock) {
  const Rendered r = render_locked(scratch, frames);
  const float gain = float(volume.load(std::memory_order_relaxed)) / 100.0f;
  const int p = pan.load(std::memory_order_relaxed);
  const float left = gain * (p > 0 ? float(100 - p) / 100.0f : 1.0f);
  const float right = gain * (p < 0 ? float(100 + p) / 100.0f : 1.0f);
  float peakL = 0, peakR = 0;
  addScaled(mix, scratch, r.frames, left, right, &peakL, &peakR);
  WORD levelL = levelOf(peakL), levelR = levelOf(peakR);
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

void Engine::mix_locked(std::int16_t* out, int frames) {
  for (bool first = true; frames > 0; first = false) {
    const int n = std::min(frames, kBlockFrames);
    if (!running_.load(std::memory_order_relaxed)) {
      std::memset(out, 0, std::size_t(n) * 2 * sizeof(std::int16_t));
    } else {
      std::fill_n(mixBuffer_.data(), std::size_t(n) * 2, 0.0f);
      for (int i = 0; i < mixCount_; ++i) {
        Channel* channel = mixList_[std::size_t(i)];
        if (channel->playing.load(std::memory_order_relaxed))
          channel->mixInto_locked(mixBuffer_.data(), scratch_.data(), n, first);
      }
      toSamples(mixBuffer_.data(), out, 2 * n);
    }
    out += 2 * n;
    frames -= n;
  }
}

}  // namespace tavro::audio
