// The kernels for two-lane double-precision vectors: SSE2 on x86_64 (16 registers), NEON on
// 64-bit ARM (32 registers). Multiply and add stay separate (no fused forms), as everywhere.
#if defined(__x86_64__) || defined(__aarch64__)

#if defined(__x86_64__)
#include <emmintrin.h>
#else
#include <arm_neon.h>
#endif

#include "run_sums.h"

namespace splice {

namespace {

#if defined(__x86_64__)
using Pair = __m128d;
inline Pair load(const double* p) { return _mm_loadu_pd(p); }
inline void store(double* p, Pair v) { _mm_storeu_pd(p, v); }
inline Pair add(Pair a, Pair b) { return _mm_add_pd(a, b); }
inline Pair mul(Pair a, Pair b) { return _mm_mul_pd(a, b); }
inline Pair div(Pair a, Pair b) { return _mm_div_pd(a, b); }
inline Pair sqrt(Pair a) { return _mm_sqrt_pd(a); }
inline Pair splat(double x) { return _mm_set1_pd(x); }
constexpr int kWideRuns = 4;  // eight sums, six pairs of samples, the reference: 16 registers
constexpr int kWideChains = 8;
#else
using Pair = float64x2_t;
inline Pair load(const double* p) { return vld1q_f64(p); }
inline void store(double* p, Pair v) { vst1q_f64(p, v); }
inline Pair add(Pair a, Pair b) { return vaddq_f64(a, b); }
inline Pair mul(Pair a, Pair b) { return vmulq_f64(a, b); }
inline Pair div(Pair a, Pair b) { return vdivq_f64(a, b); }
inline Pair sqrt(Pair a) { return vsqrtq_f64(a); }
inline Pair splat(double x) { return vdupq_n_f64(x); }
// Twelve sums, eight pairs of samples and the reference leave the compiler room to schedule;
// eight runs spill.
constexpr int kWideRuns = 6;
constexpr int kWideChains = 16;
#endif

// Plain form (run_sums_plain.cpp):
//     for m < groups, lane < 4, g < R: lanes[g][lane] += ref[4m + lane] * cand[g + 4m + lane]
// Lanes 0-1 and 2-3 of a run are two pairs. The runs' pairs of samples overlap, so a group loads
// R + 2 pairs of samples for 2 R products of pairs.
template <int R>
void crossPass(const double* ref, const double* cand, int32_t groups, double (*lanes)[kLanes]) {
    Pair l01[R], l23[R];
    for (int g = 0; g < R; ++g) l01[g] = load(lanes[g]), l23[g] = load(lanes[g] + 2);
    for (int32_t m = 0; m < groups; ++m, ref += kLanes, cand += kLanes) {
        const Pair r01 = load(ref), r23 = load(ref + 2);
        Pair x[R + 2];
        for (int j = 0; j < R + 2; ++j) x[j] = load(cand + j);
        for (int g = 0; g < R; ++g) {
            l01[g] = add(l01[g], mul(r01, x[g]));
            l23[g] = add(l23[g], mul(r23, x[g + 2]));
        }
    }
    for (int g = 0; g < R; ++g) store(lanes[g], l01[g]), store(lanes[g] + 2, l23[g]);
}

// Plain form: for s < 4 Q, m < groups: chain[s] += cand[s + 4m]^2
// Q groups of four neighbouring chains, two pairs each.
template <int Q>
void chainPass(const double* cand, int32_t groups, double* chain) {
    Pair acc[2 * Q];
    for (int j = 0; j < 2 * Q; ++j) acc[j] = load(chain + 2 * j);
    for (int32_t m = 0; m < groups; ++m, cand += kLanes) {
        for (int j = 0; j < 2 * Q; ++j) {
            const Pair x = load(cand + 2 * j);
            acc[j] = add(acc[j], mul(x, x));
        }
    }
    for (int j = 0; j < 2 * Q; ++j) store(chain + 2 * j, acc[j]);
}

// Plain form: rho[i] = float(cross[i] / sqrt(refEnergy * (1e-9 + energy[i]) + 1e-12))
// Correctly rounded square roots and quotients: the same bits two at a time.
void normalise(double refEnergy, const double* cross, const double* energy, int32_t runs, float* rho) {
    const Pair eRef = splat(refEnergy), energyFloor = splat(1e-9), tiny = splat(1e-12);
    int32_t i = 0;
    for (; i + 2 <= runs; i += 2) {
        double q[2];
        store(q, div(load(cross + i), sqrt(add(mul(eRef, add(energyFloor, load(energy + i))), tiny))));
        rho[i] = static_cast<float>(q[0]);
        rho[i + 1] = static_cast<float>(q[1]);
    }
    if (i < runs) plainKernels().normalise(refEnergy, cross + i, energy + i, runs - i, rho + i);
}

constexpr Kernels kPairs{
#if defined(__x86_64__)
    "sse2",
#else
    "neon",
#endif
    {{kWideRuns, crossPass<kWideRuns>}, {2, crossPass<2>}, {1, crossPass<1>}},
    {{kWideChains, chainPass<kWideChains / 4>}, {4, chainPass<1>}},
    normalise};

}  // namespace

#if defined(__x86_64__)
const Kernels& sse2Kernels() { return kPairs; }
#else
const Kernels& neonKernels() { return kPairs; }
#endif

}  // namespace splice

#endif
