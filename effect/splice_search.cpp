#include "splice_search.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace splice {

namespace {

// Two adjacent lanes: a vector register where the target has double-precision vectors, a pair
// of scalars elsewhere. Multiply and add stay separate (no fused forms), as everywhere.
#if defined(__SSE2__)
using Pair = __m128d;
inline Pair load(const double* p) { return _mm_loadu_pd(p); }
inline void store(double* p, Pair v) { _mm_storeu_pd(p, v); }
inline Pair add(Pair a, Pair b) { return _mm_add_pd(a, b); }
inline Pair mul(Pair a, Pair b) { return _mm_mul_pd(a, b); }
inline Pair div(Pair a, Pair b) { return _mm_div_pd(a, b); }
inline Pair sqrt(Pair a) { return _mm_sqrt_pd(a); }
#elif defined(__aarch64__)
using Pair = float64x2_t;
inline Pair load(const double* p) { return vld1q_f64(p); }
inline void store(double* p, Pair v) { vst1q_f64(p, v); }
inline Pair add(Pair a, Pair b) { return vaddq_f64(a, b); }
inline Pair mul(Pair a, Pair b) { return vmulq_f64(a, b); }
inline Pair div(Pair a, Pair b) { return vdivq_f64(a, b); }
inline Pair sqrt(Pair a) { return vsqrtq_f64(a); }
#else
struct Pair {
    double lo, hi;
};
inline Pair load(const double* p) { return {p[0], p[1]}; }
inline void store(double* p, Pair v) { p[0] = v.lo, p[1] = v.hi; }
inline Pair add(Pair a, Pair b) { return {a.lo + b.lo, a.hi + b.hi}; }
inline Pair mul(Pair a, Pair b) { return {a.lo * b.lo, a.hi * b.hi}; }
inline Pair div(Pair a, Pair b) { return {a.lo / b.lo, a.hi / b.hi}; }
inline Pair sqrt(Pair a) { return {std::sqrt(a.lo), std::sqrt(a.hi)}; }
#endif

inline Pair splat(double x) {
    const double both[2] = {x, x};
    return load(both);
}

// The four lanes of one sum, kept as two pairs while a pass runs.
struct Lanes {
    Pair l01, l23;
};

// R runs in one pass share each load of the reference and keep 4 R independent add chains. Adds
// the products of every whole group of four and returns where the tail begins.
// Inlined so that the pairs stay in registers.
template <int R>
[[gnu::always_inline]] inline int32_t addGroups(Lanes (&cross)[R], Lanes (&energy)[R], const double* ref, const double* cand, int32_t n) {
    int32_t k = 0;
    for (; k + kLanes <= n; k += kLanes) {
        const Pair r01 = load(ref + k), r23 = load(ref + k + 2);
        for (int g = 0; g < R; ++g) {
            const Pair x01 = load(cand + g + k), x23 = load(cand + g + k + 2);
            cross[g].l01 = add(cross[g].l01, mul(r01, x01));
            cross[g].l23 = add(cross[g].l23, mul(r23, x23));
            energy[g].l01 = add(energy[g].l01, mul(x01, x01));
            energy[g].l23 = add(energy[g].l23, mul(x23, x23));
        }
    }
    return k;
}

// Spills the pairs into sums and adds the products after the last whole group of four to lanes
// 0, 1, 2 in order.
template <int R>
[[gnu::always_inline]] inline void finishRuns(LaneSums* sums, const Lanes (&cross)[R], const Lanes (&energy)[R], const double* ref,
                const double* cand, int32_t k, int32_t n) {
    for (int g = 0; g < R; ++g) {
        store(sums[g].cross, cross[g].l01), store(sums[g].cross + 2, cross[g].l23);
        store(sums[g].energy, energy[g].l01), store(sums[g].energy + 2, energy[g].l23);
        for (int32_t j = k, lane = 0; j < n; ++j, ++lane) {
            sums[g].cross[lane] += ref[j] * cand[g + j];
            sums[g].energy[lane] += cand[g + j] * cand[g + j];
        }
    }
}

template <int R>
void accumulateRuns(LaneSums* sums, const double* ref, const double* cand, int32_t n) {
    Lanes cross[R], energy[R];
    for (int g = 0; g < R; ++g) {
        cross[g] = {load(sums[g].cross), load(sums[g].cross + 2)};
        energy[g] = {load(sums[g].energy), load(sums[g].energy + 2)};
    }
    const int32_t k = addGroups<R>(cross, energy, ref, cand, n);
    finishRuns<R>(sums, cross, energy, ref, cand, k, n);
}

// Sums of R runs from +0.0, combined into cross and energy.
template <int R>
void sumRuns(const double* ref, const double* cand, int32_t n, double* cross, double* energy) {
    Lanes c[R], e[R];
    for (int g = 0; g < R; ++g) c[g] = e[g] = {splat(0.0), splat(0.0)};
    const int32_t k = addGroups<R>(c, e, ref, cand, n);
    LaneSums sums[R];
    finishRuns<R>(sums, c, e, ref, cand, k, n);
    for (int g = 0; g < R; ++g) {
        cross[g] = combine(sums[g].cross);
        energy[g] = combine(sums[g].energy);
    }
}

}  // namespace

void accumulate(LaneSums* sums, int32_t runs, const double* ref, const double* cand, int32_t n) {
    if (runs == kRunsPerPass) {
        accumulateRuns<kRunsPerPass>(sums, ref, cand, n);
    } else {
        for (int32_t g = 0; g < runs; ++g) accumulateRuns<1>(sums + g, ref, cand + g, n);
    }
}

void runSums(const double* ref, const double* cand, int32_t n, int32_t runs, double* cross, double* energy) {
    int32_t i = 0;
    for (; i + kRunsPerPass <= runs; i += kRunsPerPass) {
        sumRuns<kRunsPerPass>(ref, cand + i, n, cross + i, energy + i);
    }
    for (; i < runs; ++i) sumRuns<1>(ref, cand + i, n, cross + i, energy + i);
}

void normalise(double refEnergy, const double* cross, const double* energy, int32_t runs, float* rho) {
    // Correctly rounded square roots and quotients: the same bits two at a time or one by one.
    const Pair eRef = splat(refEnergy), energyFloor = splat(1e-9), tiny = splat(1e-12);
    int32_t i = 0;
    for (; i + 2 <= runs; i += 2) {
        double q[2];
        store(q, div(load(cross + i), sqrt(add(mul(eRef, add(energyFloor, load(energy + i))), tiny))));
        rho[i] = static_cast<float>(q[0]);
        rho[i + 1] = static_cast<float>(q[1]);
    }
    for (; i < runs; ++i) {
        rho[i] = static_cast<float>(cross[i] / std::sqrt(refEnergy * (1e-9 + energy[i]) + 1e-12));
    }
}

void gather(const float* ring, int32_t ringMask, int32_t start, int32_t stride, int32_t n, double* out) {
    // Contiguous runs: up to the end of the ring, then on from its start (a search's stretch
    // wraps at most once).
    int32_t index = static_cast<int32_t>(static_cast<uint32_t>(start) & static_cast<uint32_t>(ringMask));
    while (n > 0) {
        const int32_t untilWrap = (ringMask + 1 - index + stride - 1) / stride;
        const int32_t run = n < untilWrap ? n : untilWrap;
        const float* from = ring + index;
        for (int32_t k = 0; k < run; ++k) out[k] = static_cast<double>(from[stride * k]);
        out += run;
        n -= run;
        index = (index + stride * run) & ringMask;
    }
}

}  // namespace splice
