// The mixer's two inner loops: adding a channel's frames to the mix with its gains while
// taking their peak, and turning the float mix into clipped 16-bit samples. SSE2 (every
// x86-64) where available, plain loops elsewhere.
#include <algorithm>
#include <cmath>

#include "audio/internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavro::audio {

void AddScaled(float* mix, const float* src, int frames, float left, float right, float* peakLeft,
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

void ToSamples(const float* in, std::int16_t* out, int count) {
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

}  // namespace tavro::audio
