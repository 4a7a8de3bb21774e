// The lane packs the voice bank runs its voices in: one voice a lane, each lane doing the IEEE
// operations of the plain loop (the scalar pack, one voice) in the same order. Internal to
// voice_bank.cpp.
//
// A lane pack P gives float lanes F, double lanes D, float-width and double-width lane masks M
// and W, and the operations below. Masks and selects work on bits, so a select keeps every bit
// of the value it picks.
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__aarch64__)
#include <arm_neon.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#define VELMORAX_INLINE [[gnu::always_inline]] inline

namespace voice_lanes {

constexpr float kCatmullRomFactors[] = {0.5f, 2.0f, 3.0f, 4.0f, 5.0f};

// 4-point Catmull-Rom between x0 and x1 at t in [0, 1], in the nested form whose rounding the
// voices' output depends on.
// P::times<k>(x) is x times the k-th of 0.5, 2, 3, 4, 5.
template <class P>
VELMORAX_INLINE typename P::F catmullRom(typename P::F xm1, typename P::F x0, typename P::F x1,
                                         typename P::F x2, typename P::F t) {
    return x0 + P::template times<0>(t) *
                    ((x1 - xm1) + t * ((P::template times<1>(xm1) - P::template times<4>(x0) +
                                        P::template times<3>(x1) - x2) +
                                       t * (P::template times<2>(x0 - x1) + x2 - xm1)));
}

// One voice: the plain loop's values and its read, the reference of the lane packs.
struct ScalarPack {
    static constexpr int kLanes = 1;
    using F = float;
    using D = double;
    using M = bool;
    using W = bool;

    static F splat(float x) { return x; }
    static D splatD(double x) { return x; }
    template <int k>
    static F times(F x) {
        return kCatmullRomFactors[k] * x;
    }
    static void store(float* out, F x) { *out = x; }
    // x held within [low, high] (low < high); a NaN stays NaN.
    static D clamp(D x, D low, D high) {
        if (x > high) return high;
        if (x < low) return low;
        return x;
    }

    // The ring read at delay d behind index w: floor(w - d) is the sample at t = 0. The ring's
    // guard keeps the four samples in order in memory.
    VELMORAX_INLINE static F read(const float* ring, uint32_t mask, int32_t w, D d) {
        const double pos = w - d;
#if defined(__aarch64__)
        const int32_t c = static_cast<int32_t>(std::floor(pos));  // one instruction there
#else
        // floor without a library call: pos is far inside int32
        int32_t c = static_cast<int32_t>(pos);
        if (static_cast<double>(c) > pos) --c;
#endif
        // Rounded to float even where pos - c lies just below 1 and becomes 1.0.
        const float t = static_cast<float>(pos - c);
        const float* x = ring + (static_cast<uint32_t>(c - 1) & mask);
        return catmullRom<ScalarPack>(x[0], x[1], x[2], x[3], t);
    }

    // The lanes to and from arrays, for the steps that leave them (the start and end of a chunk,
    // the splice search).
    static void toArray(double* a, D x) { a[0] = x; }
    static void toArray(float* a, F x) { a[0] = x; }
    static void toArray(bool* a, M x) { a[0] = x; }
    static D fromD(const double* x) { return x[0]; }
    static F fromF(const float* x) { return x[0]; }
    static M fromM(const bool* x) { return x[0]; }
};

#if defined(__aarch64__)

// Four voices in NEON registers: floats in one, doubles in two.
struct NeonPack {
    static constexpr int kLanes = 4;
    using F = float32x4_t;
    using M = uint32x4_t;
    struct D {
        float64x2_t lo, hi;
        friend D operator+(D a, D b) { return {vaddq_f64(a.lo, b.lo), vaddq_f64(a.hi, b.hi)}; }
        friend D operator*(D a, D b) { return {vmulq_f64(a.lo, b.lo), vmulq_f64(a.hi, b.hi)}; }
    };
    struct W {
        uint64x2_t lo, hi;
    };

    static F splat(float x) { return vdupq_n_f32(x); }
    static D splatD(double x) { return {vdupq_n_f64(x), vdupq_n_f64(x)}; }
    // Four of the factors in one register, multiplied in by lane (the same multiply).
    template <int k>
    static F times(F x) {
        if constexpr (k == 1) {
            return x + x;  // exact, as 2 * x
        } else {
            const F factors = {0.5f, 3.0f, 4.0f, 5.0f};
            return vmulq_laneq_f32(x, factors, k == 0 ? 0 : k - 1);
        }
    }
    static M less(F a, F b) { return vcltq_f32(a, b); }
    static W atLeast(D a, D b) { return {vcgeq_f64(a.lo, b.lo), vcgeq_f64(a.hi, b.hi)}; }
    static M both(M a, M b) { return vandq_u32(a, b); }
    static M butNot(M a, M b) { return vbicq_u32(a, b); }
    static W butNotW(W a, W b) { return {vbicq_u64(a.lo, b.lo), vbicq_u64(a.hi, b.hi)}; }
    static W widen(M m) {
        const int32x4_t s = vreinterpretq_s32_u32(m);
        return {vreinterpretq_u64_s64(vmovl_s32(vget_low_s32(s))),
                vreinterpretq_u64_s64(vmovl_high_s32(s))};
    }
    static bool any(M m) { return vmaxvq_u32(m) != 0; }
    static bool any(W m) { return vmaxvq_u32(vreinterpretq_u32_u64(vorrq_u64(m.lo, m.hi))) != 0; }
    static F select(M m, F a, F b) { return vbslq_f32(m, a, b); }
    static D selectD(W m, D a, D b) {
        return {vbslq_f64(m.lo, a.lo, b.lo), vbslq_f64(m.hi, a.hi, b.hi)};
    }
    // fmin and fmax pass a NaN on, as the scalar comparisons leave it.
    static D clamp(D x, D low, D high) {
        return {vmaxq_f64(vminq_f64(x.lo, high.lo), low.lo),
                vmaxq_f64(vminq_f64(x.hi, high.hi), low.hi)};
    }
    static void store(float* out, F x) { vst1q_f32(out, x); }

    VELMORAX_INLINE static F read(const float* ring, uint32_t mask, int32_t w, D d) {
        const float64x2_t at = vdupq_n_f64(static_cast<double>(w));
        const float64x2_t posLo = vsubq_f64(at, d.lo), posHi = vsubq_f64(at, d.hi);
        const float64x2_t floorLo = vrndmq_f64(posLo), floorHi = vrndmq_f64(posHi);
        const F t =
            vcvt_high_f32_f64(vcvt_f32_f64(vsubq_f64(posLo, floorLo)), vsubq_f64(posHi, floorHi));
        // Byte offset of each lane's first sample, floor - 1 within the ring, in 64 bits.
        const int64x2_t one = vdupq_n_s64(1);
        const uint64x2_t ringMask = vdupq_n_u64(mask);
        const uint64x2_t firstLo = vshlq_n_u64(
            vandq_u64(vreinterpretq_u64_s64(vsubq_s64(vcvtq_s64_f64(floorLo), one)), ringMask), 2);
        const uint64x2_t firstHi = vshlq_n_u64(
            vandq_u64(vreinterpretq_u64_s64(vsubq_s64(vcvtq_s64_f64(floorHi), one)), ringMask), 2);
        // Each lane's four samples, then turned so that each register holds one of the four.
        const char* bytes = reinterpret_cast<const char*>(ring);
        const F r0 = vld1q_f32(reinterpret_cast<const float*>(bytes + vgetq_lane_u64(firstLo, 0)));
        const F r1 = vld1q_f32(reinterpret_cast<const float*>(bytes + vgetq_lane_u64(firstLo, 1)));
        const F r2 = vld1q_f32(reinterpret_cast<const float*>(bytes + vgetq_lane_u64(firstHi, 0)));
        const F r3 = vld1q_f32(reinterpret_cast<const float*>(bytes + vgetq_lane_u64(firstHi, 1)));
        const float64x2_t lo01 = vreinterpretq_f64_f32(vzip1q_f32(r0, r1));
        const float64x2_t lo23 = vreinterpretq_f64_f32(vzip1q_f32(r2, r3));
        const float64x2_t hi01 = vreinterpretq_f64_f32(vzip2q_f32(r0, r1));
        const float64x2_t hi23 = vreinterpretq_f64_f32(vzip2q_f32(r2, r3));
        return catmullRom<NeonPack>(vreinterpretq_f32_f64(vzip1q_f64(lo01, lo23)),
                                    vreinterpretq_f32_f64(vzip2q_f64(lo01, lo23)),
                                    vreinterpretq_f32_f64(vzip1q_f64(hi01, hi23)),
                                    vreinterpretq_f32_f64(vzip2q_f64(hi01, hi23)), t);
    }

    static void toArray(double* a, D x) { vst1q_f64(a, x.lo), vst1q_f64(a + 2, x.hi); }
    static void toArray(float* a, F x) { vst1q_f32(a, x); }
    static void toArray(bool* a, M x) {
        for (int l = 0; l < 4; ++l) a[l] = vgetq_lane_u32(x, 0) != 0, x = vextq_u32(x, x, 1);
    }
    static void toArray(bool* a, W x) {
        a[0] = vgetq_lane_u64(x.lo, 0) != 0, a[1] = vgetq_lane_u64(x.lo, 1) != 0;
        a[2] = vgetq_lane_u64(x.hi, 0) != 0, a[3] = vgetq_lane_u64(x.hi, 1) != 0;
    }
    static D fromD(const double* x) { return {vld1q_f64(x), vld1q_f64(x + 2)}; }
    static F fromF(const float* x) { return vld1q_f32(x); }
    static M fromM(const bool* x) {
        const uint32_t a[4] = {x[0] ? ~0u : 0u, x[1] ? ~0u : 0u, x[2] ? ~0u : 0u, x[3] ? ~0u : 0u};
        return vld1q_u32(a);
    }
};

using LanePack = NeonPack;

#elif defined(__SSE2__)

// Four voices in SSE2 registers: floats in one, doubles in two.
struct Sse2Pack {
    static constexpr int kLanes = 4;
    using F = __m128;
    using M = __m128;
    struct D {
        __m128d lo, hi;
        friend D operator+(D a, D b) { return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)}; }
        friend D operator*(D a, D b) { return {_mm_mul_pd(a.lo, b.lo), _mm_mul_pd(a.hi, b.hi)}; }
    };
    struct W {
        __m128d lo, hi;
    };

    static F splat(float x) { return _mm_set1_ps(x); }
    static D splatD(double x) { return {_mm_set1_pd(x), _mm_set1_pd(x)}; }
    template <int k>
    static F times(F x) {
        return _mm_mul_ps(_mm_set1_ps(kCatmullRomFactors[k]), x);
    }
    static M less(F a, F b) { return _mm_cmplt_ps(a, b); }
    static W atLeast(D a, D b) { return {_mm_cmpge_pd(a.lo, b.lo), _mm_cmpge_pd(a.hi, b.hi)}; }
    static M both(M a, M b) { return _mm_and_ps(a, b); }
    static M butNot(M a, M b) { return _mm_andnot_ps(b, a); }
    static W butNotW(W a, W b) { return {_mm_andnot_pd(b.lo, a.lo), _mm_andnot_pd(b.hi, a.hi)}; }
    static W widen(M m) {
        return {_mm_castps_pd(_mm_unpacklo_ps(m, m)), _mm_castps_pd(_mm_unpackhi_ps(m, m))};
    }
    static bool any(M m) { return _mm_movemask_ps(m) != 0; }
    static bool any(W m) { return _mm_movemask_pd(_mm_or_pd(m.lo, m.hi)) != 0; }
    static F select(M m, F a, F b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
    static D selectD(W m, D a, D b) {
        return {_mm_or_pd(_mm_and_pd(m.lo, a.lo), _mm_andnot_pd(m.lo, b.lo)),
                _mm_or_pd(_mm_and_pd(m.hi, a.hi), _mm_andnot_pd(m.hi, b.hi))};
    }
    static void store(float* out, F x) { _mm_storeu_ps(out, x); }
    // minpd and maxpd give their second operand when one is a NaN: x, which stays NaN.
    static D clamp(D x, D low, D high) {
        return {_mm_max_pd(low.lo, _mm_min_pd(high.lo, x.lo)),
                _mm_max_pd(low.hi, _mm_min_pd(high.hi, x.hi))};
    }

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
        const F t = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(posLo, floorLo)),
                                  _mm_cvtpd_ps(_mm_sub_pd(posHi, floorHi)));
        const __m128i above = _mm_castps_si128(_mm_shuffle_ps(
            _mm_castpd_ps(aboveLo), _mm_castpd_ps(aboveHi), _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i c =
            _mm_add_epi32(_mm_unpacklo_epi64(truncLo, truncHi), above);  // above is -1
        const __m128i first = _mm_and_si128(_mm_sub_epi32(c, _mm_set1_epi32(1)),
                                            _mm_set1_epi32(static_cast<int32_t>(mask)));
        alignas(16) uint32_t index[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(index), first);
        // Each lane's four samples, then turned so that each register holds one of the four.
        __m128 xm1 = _mm_loadu_ps(ring + index[0]);
        __m128 x0 = _mm_loadu_ps(ring + index[1]);
        __m128 x1 = _mm_loadu_ps(ring + index[2]);
        __m128 x2 = _mm_loadu_ps(ring + index[3]);
        _MM_TRANSPOSE4_PS(xm1, x0, x1, x2);
        return catmullRom<Sse2Pack>(xm1, x0, x1, x2, t);
    }

    static void toArray(double* a, D x) { _mm_storeu_pd(a, x.lo), _mm_storeu_pd(a + 2, x.hi); }
    static void toArray(float* a, F x) { _mm_storeu_ps(a, x); }
    static void toArray(bool* a, M x) {
        const int bits = _mm_movemask_ps(x);
        for (int l = 0; l < 4; ++l) a[l] = ((bits >> l) & 1) != 0;
    }
    static void toArray(bool* a, W x) {
        const int bits = _mm_movemask_pd(x.lo) | _mm_movemask_pd(x.hi) << 2;
        for (int l = 0; l < 4; ++l) a[l] = ((bits >> l) & 1) != 0;
    }
    static D fromD(const double* x) { return {_mm_loadu_pd(x), _mm_loadu_pd(x + 2)}; }
    static F fromF(const float* x) { return _mm_loadu_ps(x); }
    static M fromM(const bool* x) {
        const int32_t a[4] = {x[0] ? -1 : 0, x[1] ? -1 : 0, x[2] ? -1 : 0, x[3] ? -1 : 0};
        return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)));
    }
};

using LanePack = Sse2Pack;

#else

using LanePack = ScalarPack;

#endif

}  // namespace voice_lanes
