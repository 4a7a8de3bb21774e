// The kernels for 64-bit ARM's NEON: two doubles a register, 32 registers, fused multiply-add
// (exact in these sums, run_sums.h).
#if defined(__aarch64__)

#include <arm_neon.h>

#include "run_sums_pairs.h"

namespace splice {

namespace {

struct Neon {
    using Pair = float64x2_t;
    static Pair zero() { return vdupq_n_f64(0.0); }
    static Pair load(const double* p) { return vld1q_f64(p); }
    // Eight overlapping pairs in two loads of four registers: the pairs at even offsets, then
    // those at odd ones.
    template <int N>
    static void loadOverlapping(const double* p, Pair (&x)[N]) {
        if constexpr (N == 8) {
            const float64x2x4_t even = vld1q_f64_x4(p), odd = vld1q_f64_x4(p + 1);
            for (int j = 0; j < 4; ++j) x[2 * j] = even.val[j], x[2 * j + 1] = odd.val[j];
        } else {
            pairs::loadEach<Neon>(p, x);
        }
    }
    // Eight neighbouring pairs in two loads.
    template <int N>
    static void loadConsecutive(const double* p, Pair (&x)[N]) {
        if constexpr (N == 8) {
            const float64x2x4_t low = vld1q_f64_x4(p), high = vld1q_f64_x4(p + 8);
            for (int j = 0; j < 4; ++j) x[j] = low.val[j], x[j + 4] = high.val[j];
        } else {
            pairs::loadEach<Neon>(p, x, 2);
        }
    }
    static void store(double* p, Pair v) { vst1q_f64(p, v); }
    static Pair add(Pair a, Pair b) { return vaddq_f64(a, b); }
    static Pair mul(Pair a, Pair b) { return vmulq_f64(a, b); }
    static Pair mulAdd(Pair acc, Pair a, Pair b) { return vfmaq_f64(acc, a, b); }
    static Pair div(Pair a, Pair b) { return vdivq_f64(a, b); }
    static Pair sqrt(Pair a) { return vsqrtq_f64(a); }
    static Pair splat(double x) { return vdupq_n_f64(x); }
    static double sumOfPair(Pair a) { return vaddvq_f64(a); }
    static void storeFloats(float* p, Pair a) { vst1_f32(p, vcvt_f32_f64(a)); }
};

// Plain form (run_sums_plain.h): gather. Every second sample, four at a time: a load of eight
// takes them apart. It reads one sample past the fourth, so the last of a run is left to the
// plain loop.
void gather(const float* ring, int32_t ringMask, int32_t start, int32_t stride, int32_t n,
            double* out) {
    plain::gatherRuns(ring, ringMask, start, stride, n, out,
                      [stride](const float* from, int32_t run, double* to) {
                          int32_t k = 0;
                          if (stride == 2) {
                              for (; k + 4 < run; k += 4) {
                                  const float32x4_t even = vld2q_f32(from + 2 * k).val[0];
                                  vst1q_f64(to + k, vcvt_f64_f32(vget_low_f32(even)));
                                  vst1q_f64(to + k + 2, vcvt_high_f64_f32(even));
                              }
                          }
                          plain::copyEvery(from, stride, k, run, to);
                      });
}

// Twelve sums, eight pairs of samples and the reference leave the compiler room to schedule;
// eight runs spill.
constexpr Kernels kNeon = pairs::kernels<Neon, 6, 16>("neon", gather);

}  // namespace

const Kernels& neonKernels() { return kNeon; }

}  // namespace splice

#endif
