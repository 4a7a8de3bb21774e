// The float lanes of the x86_64 voice packs (voice_lanes_sse2.cpp, voice_lanes_avx2.cpp): four
// voices' samples, phases and masks in one SSE register, and the interpolated read from each
// lane's four samples. The packs differ only in their double lanes.
#pragma once

#if defined(__x86_64__)

#include <emmintrin.h>

#include <cstdint>

#include "voice_lanes.h"

namespace voice_lanes {

struct SseFloats {
    static constexpr int kLanes = 4;
    using F = __m128;
    using M = __m128;

    static F splat(float x) { return _mm_set1_ps(x); }
    template <int k>
    static F times(F x) {
        return _mm_mul_ps(_mm_set1_ps(kCatmullRomFactors[k]), x);
    }
    static M less(F a, F b) { return _mm_cmplt_ps(a, b); }
    static M both(M a, M b) { return _mm_and_ps(a, b); }
    static M butNot(M a, M b) { return _mm_andnot_ps(b, a); }
    static bool any(M m) { return _mm_movemask_ps(m) != 0; }
    static F select(M m, F a, F b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
    static void store(float* out, F x) { _mm_storeu_ps(out, x); }

    // Lane l's four samples from ring + first[l], turned so that each register holds one of the
    // four, interpolated at t.
    VELMORAX_INLINE static F interpolate(const float* ring, const uint32_t (&first)[4], F t) {
        __m128 xm1 = _mm_loadu_ps(ring + first[0]);
        __m128 x0 = _mm_loadu_ps(ring + first[1]);
        __m128 x1 = _mm_loadu_ps(ring + first[2]);
        __m128 x2 = _mm_loadu_ps(ring + first[3]);
        _MM_TRANSPOSE4_PS(xm1, x0, x1, x2);
        return catmullRom<SseFloats>(xm1, x0, x1, x2, t);
    }

    static void toArray(float* a, F x) { _mm_storeu_ps(a, x); }
    static void toArray(bool* a, M x) { bitsToArray(a, _mm_movemask_ps(x)); }
    static F fromF(const float* x) { return _mm_loadu_ps(x); }
    static M fromM(const bool* x) {
        const int32_t a[4] = {x[0] ? -1 : 0, x[1] ? -1 : 0, x[2] ? -1 : 0, x[3] ? -1 : 0};
        return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)));
    }
    // a[l] = bit l of a lane mask's sign bits.
    static void bitsToArray(bool* a, int bits) {
        for (int l = 0; l < 4; ++l) a[l] = ((bits >> l) & 1) != 0;
    }
};

}  // namespace voice_lanes

#endif
