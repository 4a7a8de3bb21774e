// The voice kernels for x86_64's SSE2: the bank's four voices in one group of lanes.
#if defined(__x86_64__)

#include <emmintrin.h>

#include "kernel_set.h"
#include "voice_lanes_sse.h"
#include "voice_steps.h"

namespace voice_lanes {
namespace {

// Four voices in SSE2 registers: floats in one, doubles in two.
struct Sse2Pack : SseFloats {
    using SseFloats::any;
    using SseFloats::toArray;
    // Lanes 0 and 1 lie in lo, lanes 2 and 3 in hi; every conversion below keeps that order.
    struct D {
        __m128d lo, hi;
        friend D operator+(D a, D b) { return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)}; }
        friend D operator*(D a, D b) { return {_mm_mul_pd(a.lo, b.lo), _mm_mul_pd(a.hi, b.hi)}; }
    };
    // One 64-bit mask per lane, all ones or all zeros. Being a type apart from D and M lets the
    // overloads of any and toArray tell them apart.
    struct W {
        __m128d lo, hi;
    };

    static D splatD(double x) { return {_mm_set1_pd(x), _mm_set1_pd(x)}; }
    // The comparison is false when either side is a NaN, so a NaN head triggers no search.
    static W atLeast(D a, D b) { return {_mm_cmpge_pd(a.lo, b.lo), _mm_cmpge_pd(a.hi, b.hi)}; }
    // andnot inverts its first operand, so b goes first to give a and not b.
    static W butNotW(W a, W b) { return {_mm_andnot_pd(b.lo, a.lo), _mm_andnot_pd(b.hi, a.hi)}; }
    // Pairing each 32-bit mask with itself fills the 64 bits of its double lane.
    static W widen(M m) {
        return {_mm_castps_pd(_mm_unpacklo_ps(m, m)), _mm_castps_pd(_mm_unpackhi_ps(m, m))};
    }
    static bool any(W m) { return _mm_movemask_pd(_mm_or_pd(m.lo, m.hi)) != 0; }
    static D selectD(W m, D a, D b) {
        return {_mm_or_pd(_mm_and_pd(m.lo, a.lo), _mm_andnot_pd(m.lo, b.lo)),
                _mm_or_pd(_mm_and_pd(m.hi, a.hi), _mm_andnot_pd(m.hi, b.hi))};
    }
    // minpd and maxpd give their second operand when one is a NaN: x, which stays NaN.
    static D clamp(D x, D low, D high) {
        return {_mm_max_pd(low.lo, _mm_min_pd(high.lo, x.lo)),
                _mm_max_pd(low.hi, _mm_min_pd(high.hi, x.hi))};
    }

    // With w = 1, d = 2.25 and mask = 8191, the position is -1.25: truncation gives -1, the floor
    // is -2 and t is 0.75. The first sample is -3 & 8191 = 8189, and the fourth, at 8192, is the
    // guard copy of index 0.
    VELMORAX_INLINE static F read(const float* ring, uint32_t mask, int32_t w, D d) {
        const __m128d at = _mm_set1_pd(static_cast<double>(w));
        const __m128d posLo = _mm_sub_pd(at, d.lo), posHi = _mm_sub_pd(at, d.hi);
        // floor as the scalar pack takes it: the truncation, one less where it lies above pos.
        const __m128i truncLo = _mm_cvttpd_epi32(posLo), truncHi = _mm_cvttpd_epi32(posHi);
        const __m128d backLo = _mm_cvtepi32_pd(truncLo), backHi = _mm_cvtepi32_pd(truncHi);
        const __m128d aboveLo = _mm_cmpgt_pd(backLo, posLo), aboveHi = _mm_cmpgt_pd(backHi, posHi);
        const __m128d one = _mm_set1_pd(1.0);
        const __m128d floorLo = _mm_sub_pd(backLo, _mm_and_pd(aboveLo, one));
        const __m128d floorHi = _mm_sub_pd(backHi, _mm_and_pd(aboveHi, one));
        // The fraction is taken in double and only then narrowed, so a large position costs it no
        // precision.
        const F t = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(posLo, floorLo)),
                                  _mm_cvtpd_ps(_mm_sub_pd(posHi, floorHi)));
        // Keeps the low half of each 64-bit mask, making one 32-bit mask per lane to match the
        // integer indices.
        const __m128i above = _mm_castps_si128(_mm_shuffle_ps(
            _mm_castpd_ps(aboveLo), _mm_castpd_ps(aboveHi), _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i c =
            _mm_add_epi32(_mm_unpacklo_epi64(truncLo, truncHi), above);  // above is -1
        // The interpolation starts one sample before the floor; the mask wraps negative indices
        // too.
        const __m128i first = _mm_and_si128(_mm_sub_epi32(c, _mm_set1_epi32(1)),
                                            _mm_set1_epi32(static_cast<int32_t>(mask)));
        alignas(16) uint32_t index[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(index), first);
        return interpolate(ring, index, t);
    }

    static void toArray(double* a, D x) { _mm_storeu_pd(a, x.lo), _mm_storeu_pd(a + 2, x.hi); }
    // The two sign bits of hi become bits 2 and 3.
    static void toArray(bool* a, W x) {
        bitsToArray(a, _mm_movemask_pd(x.lo) | _mm_movemask_pd(x.hi) << 2);
    }
    static D fromD(const double* x) { return {_mm_loadu_pd(x), _mm_loadu_pd(x + 2)}; }
};

}  // namespace
}  // namespace voice_lanes

// Voice v's sample i goes to out[4 * i + v], so out needs room for 4 * frames floats.
void sse2Voices(VoiceRing& ring, PitchVoice* voices, const float* input, float* out, int32_t frames,
                const splice::Kernels& sums) {
    processInLanes<voice_lanes::Sse2Pack>(ring, voices, input, out, frames, sums);
}

#endif
