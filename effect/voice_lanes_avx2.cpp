// The voice kernels for x86_64 processors with AVX2: the bank's four voices in one group of lanes,
// their doubles in one register. Only the functions defined after the headers below use the wider
// instructions, and only in the kernel set that requires them (kernel_set.cpp); what the headers
// define stays compiled for the baseline processor, so no copy of it built here can stand in for
// another file's.
#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "kernel_set.h"
#include "pitch_voice.h"
#include "run_sums.h"
#include "voice_bank.h"
#include "voice_lanes.h"
#include "voice_lanes_sse.h"
#include "voice_ring.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "voice_steps.h"

namespace voice_lanes {
namespace {

// Four voices in AVX2 registers: floats in one SSE register, doubles in one AVX register.
struct Avx2Pack : SseFloats {
    using SseFloats::any;
    using SseFloats::toArray;
    using D = __m256d;  // + and * as the vector types give them
    using W = __m256d;

    static D splatD(double x) { return _mm256_set1_pd(x); }
    static W atLeast(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GE_OS); }
    static W butNotW(W a, W b) { return _mm256_andnot_pd(b, a); }
    static W widen(M m) { return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_castps_si128(m))); }
    static bool any(W m) { return _mm256_movemask_pd(m) != 0; }
    static D selectD(W m, D a, D b) { return _mm256_blendv_pd(b, a, m); }
    // minpd and maxpd give their second operand when one is a NaN: x, which stays NaN.
    static D clamp(D x, D low, D high) { return _mm256_max_pd(low, _mm256_min_pd(high, x)); }

    VELMORAX_INLINE static F read(const float* ring, uint32_t mask, int32_t w, D d) {
        const __m256d pos = _mm256_sub_pd(_mm256_set1_pd(static_cast<double>(w)), d);
        // floor as the scalar pack takes it: the truncation, one less where it lies above pos.
        const __m256d back = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(pos));
        const __m256d above = _mm256_cmp_pd(back, pos, _CMP_GT_OS);
        const __m256d floor = _mm256_sub_pd(back, _mm256_and_pd(above, _mm256_set1_pd(1.0)));
        const F t = _mm256_cvtpd_ps(_mm256_sub_pd(pos, floor));
        // floor is a whole number within int32, so its truncation is itself.
        const __m128i first =
            _mm_and_si128(_mm_sub_epi32(_mm256_cvttpd_epi32(floor), _mm_set1_epi32(1)),
                          _mm_set1_epi32(static_cast<int32_t>(mask)));
        alignas(16) uint32_t index[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(index), first);
        return interpolate(ring, index, t);
    }

    static void toArray(double* a, D x) { _mm256_storeu_pd(a, x); }
    static void toArray(bool* a, W x) { bitsToArray(a, _mm256_movemask_pd(x)); }
    static D fromD(const double* x) { return _mm256_loadu_pd(x); }
};

}  // namespace
}  // namespace voice_lanes

void avx2Voices(VoiceRing& ring, PitchVoice* voices, const float* input, float* out, int32_t frames,
                const splice::Kernels& sums) {
    processInLanes<voice_lanes::Avx2Pack>(ring, voices, input, out, frames, sums);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
