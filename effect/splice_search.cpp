#include "splice_search.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace splice {

namespace {

// Two adjacent lanes: a vector register where the target has double-precision vectors, a pair
// of scalars elsewhere. Multiply and add stay separate (no fused forms): the lanes must round
// the same way everywhere.
#if defined(__SSE2__)
using Pair = __m128d;
inline Pair load(const double* p) { return _mm_loadu_pd(p); }
inline void store(double* p, Pair v) { _mm_storeu_pd(p, v); }
inline Pair add(Pair a, Pair b) { return _mm_add_pd(a, b); }
inline Pair mul(Pair a, Pair b) { return _mm_mul_pd(a, b); }
#elif defined(__aarch64__)
using Pair = float64x2_t;
inline Pair load(const double* p) { return vld1q_f64(p); }
inline void store(double* p, Pair v) { vst1q_f64(p, v); }
inline Pair add(Pair a, Pair b) { return vaddq_f64(a, b); }
inline Pair mul(Pair a, Pair b) { return vmulq_f64(a, b); }
#else
struct Pair {
    double lo, hi;
};
inline Pair load(const double* p) { return {p[0], p[1]}; }
inline void store(double* p, Pair v) { p[0] = v.lo, p[1] = v.hi; }
inline Pair add(Pair a, Pair b) { return {a.lo + b.lo, a.hi + b.hi}; }
inline Pair mul(Pair a, Pair b) { return {a.lo * b.lo, a.hi * b.hi}; }
#endif

}  // namespace

void accumulate(LaneSums& sums, const double* ref, const double* cand, int32_t n) {
    Pair c01 = load(sums.cross), c23 = load(sums.cross + 2);
    Pair e01 = load(sums.energy), e23 = load(sums.energy + 2);
    int32_t k = 0;
    for (; k + kLanes <= n; k += kLanes) {
        const Pair x01 = load(cand + k), x23 = load(cand + k + 2);
        c01 = add(c01, mul(load(ref + k), x01));
        c23 = add(c23, mul(load(ref + k + 2), x23));
        e01 = add(e01, mul(x01, x01));
        e23 = add(e23, mul(x23, x23));
    }
    store(sums.cross, c01);
    store(sums.cross + 2, c23);
    store(sums.energy, e01);
    store(sums.energy + 2, e23);
    // The products after the last whole group of four go to lanes 0, 1, 2 in order.
    for (int32_t lane = 0; k < n; ++k, ++lane) {
        sums.cross[lane] += ref[k] * cand[k];
        sums.energy[lane] += cand[k] * cand[k];
    }
}

double sumSquares(const double* x, int32_t n) {
    LaneSums sums;
    accumulate(sums, x, x, n);
    return combine(sums.energy);
}

double combine(const double lanes[kLanes]) {
    return (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
}

void gatherEveryOther(const float* ring, int32_t ringMask, int32_t start, int32_t n, double* out) {
    // At most two contiguous runs: up to the end of the ring, then on from its start.
    int32_t index = static_cast<int32_t>(static_cast<uint32_t>(start) & static_cast<uint32_t>(ringMask));
    while (n > 0) {
        const int32_t untilWrap = (ringMask + 1 - index + 1) / 2;
        const int32_t run = n < untilWrap ? n : untilWrap;
        const float* from = ring + index;
        for (int32_t k = 0; k < run; ++k) out[k] = static_cast<double>(from[2 * k]);
        out += run;
        n -= run;
        index = (index + 2 * run) & ringMask;
    }
}

}  // namespace splice
