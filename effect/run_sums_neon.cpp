// The kernels for 64-bit ARM's NEON: two doubles a register, 32 registers, fused multiply-add
// (exact in these sums, run_sums.h). The widest passes are in assembly, in the form of 32-bit
// ARM's (run_sums_vfp.cpp): post-indexed loads, several groups a turn, and each pair of samples
// loaded once for all the groups that use it, where compiled code loads it again for each.
#if defined(__aarch64__)

#include <arm_neon.h>

#include <algorithm>

#include "run_sums_pairs.h"

namespace splice {

namespace {

struct Neon {
    using Pair = float64x2_t;
    static Pair zero() { return vdupq_n_f64(0.0); }
    static Pair load(const double* p) { return vld1q_f64(p); }
    // The narrow passes' pairs, one load each (the wide passes are in assembly below).
    template <int N>
    static void loadOverlapping(const double* p, Pair (&x)[N]) {
        pairs::loadEach<Neon>(p, x);
    }
    template <int N>
    static void loadConsecutive(const double* p, Pair (&x)[N]) {
        pairs::loadEach<Neon>(p, x, 2);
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

// The sums' starting values, loaded four registers at a time.
alignas(16) const double kZeros[8] = {};

// The assembly's macros, laid out an instruction or a group a line.
// clang-format off
#define VELMORAX_FMLA(acc, a, b) "fmla " acc ".2d, " a ".2d, " b ".2d\n\t"

// One group of crossPass<Neon, 6> (run_sums_pairs.h): lanes 0-1 of run g in v<g>, lanes 2-3 in
// v<6 + g>; r01 and r23 the reference's pairs, x0 .. x7 the pairs of samples at cand + 0 .. 7.
#define VELMORAX_CROSS_GROUP(r01, r23, x0, x1, x2, x3, x4, x5, x6, x7) \
    VELMORAX_FMLA("v0", r01, x0)                                       \
    VELMORAX_FMLA("v1", r01, x1)                                       \
    VELMORAX_FMLA("v2", r01, x2)                                       \
    VELMORAX_FMLA("v3", r01, x3)                                       \
    VELMORAX_FMLA("v4", r01, x4)                                       \
    VELMORAX_FMLA("v5", r01, x5)                                       \
    VELMORAX_FMLA("v6", r23, x2)                                       \
    VELMORAX_FMLA("v7", r23, x3)                                       \
    VELMORAX_FMLA("v8", r23, x4)                                       \
    VELMORAX_FMLA("v9", r23, x5)                                       \
    VELMORAX_FMLA("v10", r23, x6)                                      \
    VELMORAX_FMLA("v11", r23, x7)

// Two groups, m and m + 1 (c = cand + 4 m). The pairs at c + 0 .. 3 carry over from the turn
// before, in ce2, co2, ce3, co3; the turn loads those at c + 4, 6, 8, 10 into e0 .. e3 and at
// c + 5, 7, 9, 11 into o0 .. o3, and hands e2, o2, e3, o3 on to the next.
#define VELMORAX_CROSS_TURN(e0, e1, e2, e3, o0, o1, o2, o3, ce2, ce3, co2, co3) \
    "ld1 {v12.2d-v15.2d}, [%[ref]], #64\n\t"                                    \
    "ld1 {" e0 ".2d-" e3 ".2d}, [%[even]], #64\n\t"                             \
    "ld1 {" o0 ".2d-" o3 ".2d}, [%[odd]], #64\n\t"                              \
    VELMORAX_CROSS_GROUP("v12", "v13", ce2, co2, ce3, co3, e0, o0, e1, o1)      \
    VELMORAX_CROSS_GROUP("v14", "v15", e0, o0, e1, o1, e2, o2, e3, o3)

// A last group alone, with what carries over in ce2, co2, ce3, co3.
#define VELMORAX_CROSS_LAST(e0, e1, o0, o1, ce2, ce3, co2, co3) \
    "ldp q12, q13, [%[ref]]\n\t"                                \
    "ld1 {" e0 ".2d-" e1 ".2d}, [%[even]]\n\t"                  \
    "ld1 {" o0 ".2d-" o1 ".2d}, [%[odd]]\n\t"                   \
    VELMORAX_CROSS_GROUP("v12", "v13", ce2, co2, ce3, co3, e0, o0, e1, o1)

// One group of chainPass<Neon, 4>: chains 2 j and 2 j + 1 in v<j>, the pair at cand + 2 j in
// x<j>. The group loads x6 and x7; the next group's x0 .. x5 are this one's x2 .. x7.
#define VELMORAX_CHAIN_GROUP(x0, x1, x2, x3, x4, x5, x6, x7) \
    "ld1 {" x6 ".2d-" x7 ".2d}, [%[cand]], #32\n\t"          \
    VELMORAX_FMLA("v0", x0, x0)                              \
    VELMORAX_FMLA("v1", x1, x1)                              \
    VELMORAX_FMLA("v2", x2, x2)                              \
    VELMORAX_FMLA("v3", x3, x3)                              \
    VELMORAX_FMLA("v4", x4, x4)                              \
    VELMORAX_FMLA("v5", x5, x5)                              \
    VELMORAX_FMLA("v6", x6, x6)                              \
    VELMORAX_FMLA("v7", x7, x7)
#define VELMORAX_CHAIN_PHASE0 VELMORAX_CHAIN_GROUP("v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23")
#define VELMORAX_CHAIN_PHASE1 VELMORAX_CHAIN_GROUP("v18", "v19", "v20", "v21", "v22", "v23", "v16", "v17")
#define VELMORAX_CHAIN_PHASE2 VELMORAX_CHAIN_GROUP("v20", "v21", "v22", "v23", "v16", "v17", "v18", "v19")
#define VELMORAX_CHAIN_PHASE3 VELMORAX_CHAIN_GROUP("v22", "v23", "v16", "v17", "v18", "v19", "v20", "v21")

#define VELMORAX_ALL_VECTORS                                                                \
    "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10", "v11", "v12", "v13", \
    "v14", "v15", "v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23", "v24", "v25",     \
    "v26", "v27", "v28", "v29", "v30", "v31"
// clang-format on

// Plain form: crossPass<Neon, 6>, four groups a turn, then two, then one. The turns' loads of
// samples alternate between v16-v23 and v24-v31.
void crossPassSix(const double* ref, const double* cand, int32_t groups, double* cross) {
    if (groups <= 0) {
        std::fill(cross, cross + 6, 0.0);
        return;
    }
    const double *even = cand, *odd = cand + 1;
    int32_t turns = groups / 4;
    const int32_t rest = groups % 4;
    // clang-format off
    asm volatile(
        "ld1 {v0.2d-v3.2d}, [%[zeros]]\n\t"
        "ld1 {v4.2d-v7.2d}, [%[zeros]]\n\t"
        "ld1 {v8.2d-v11.2d}, [%[zeros]]\n\t"
        // The pairs at cand + 0 .. 3, as if a turn before had left them.
        "ld1 {v26.2d-v27.2d}, [%[even]], #32\n\t"
        "ld1 {v30.2d-v31.2d}, [%[odd]], #32\n\t"
        "cbz %w[turns], 3f\n\t"
        "1:\n\t"
        VELMORAX_CROSS_TURN("v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23",
                            "v26", "v27", "v30", "v31")
        VELMORAX_CROSS_TURN("v24", "v25", "v26", "v27", "v28", "v29", "v30", "v31",
                            "v18", "v19", "v22", "v23")
        "subs %w[turns], %w[turns], #1\n\t"
        "b.ne 1b\n\t"
        "3:\n\t"
        "tbz %w[rest], #1, 4f\n\t"
        VELMORAX_CROSS_TURN("v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23",
                            "v26", "v27", "v30", "v31")
        "tbz %w[rest], #0, 2f\n\t"
        VELMORAX_CROSS_LAST("v24", "v25", "v28", "v29", "v18", "v19", "v22", "v23")
        "b 2f\n\t"
        "4:\n\t"
        "tbz %w[rest], #0, 2f\n\t"
        VELMORAX_CROSS_LAST("v16", "v17", "v20", "v21", "v26", "v27", "v30", "v31")
        "2:\n\t"
        // (lane0 + lane2, lane1 + lane3), then the two added.
        "fadd v0.2d, v0.2d, v6.2d\n\t"
        "fadd v1.2d, v1.2d, v7.2d\n\t"
        "fadd v2.2d, v2.2d, v8.2d\n\t"
        "fadd v3.2d, v3.2d, v9.2d\n\t"
        "fadd v4.2d, v4.2d, v10.2d\n\t"
        "fadd v5.2d, v5.2d, v11.2d\n\t"
        "faddp d0, v0.2d\n\t"
        "faddp d1, v1.2d\n\t"
        "faddp d2, v2.2d\n\t"
        "faddp d3, v3.2d\n\t"
        "faddp d4, v4.2d\n\t"
        "faddp d5, v5.2d\n\t"
        "stp d0, d1, [%[cross]]\n\t"
        "stp d2, d3, [%[cross], #16]\n\t"
        "stp d4, d5, [%[cross], #32]\n\t"
        : [ref] "+r"(ref), [even] "+r"(even), [odd] "+r"(odd), [turns] "+r"(turns)
        : [rest] "r"(rest), [zeros] "r"(kZeros), [cross] "r"(cross)
        : VELMORAX_ALL_VECTORS, "cc", "memory");
    // clang-format on
}

// Plain form: chainPass<Neon, 4>, four groups a turn over eight registers of samples that rotate
// by two a group, then the rest one at a time.
void chainPassSixteen(const double* cand, int32_t groups, double* chain) {
    if (groups <= 0) {
        std::fill(chain, chain + 16, 0.0);
        return;
    }
    int32_t turns = groups / 4;
    const int32_t rest = groups % 4;
    // clang-format off
    asm volatile(
        "ld1 {v0.2d-v3.2d}, [%[zeros]]\n\t"
        "ld1 {v4.2d-v7.2d}, [%[zeros]]\n\t"
        // The pairs at cand + 0, 2, .. 10, as if a group before had left them.
        "ld1 {v16.2d-v19.2d}, [%[cand]], #64\n\t"
        "ld1 {v20.2d-v21.2d}, [%[cand]], #32\n\t"
        "cbz %w[turns], 3f\n\t"
        "1:\n\t"
        VELMORAX_CHAIN_PHASE0
        VELMORAX_CHAIN_PHASE1
        VELMORAX_CHAIN_PHASE2
        VELMORAX_CHAIN_PHASE3
        "subs %w[turns], %w[turns], #1\n\t"
        "b.ne 1b\n\t"
        "3:\n\t"
        "cbz %w[rest], 2f\n\t"
        VELMORAX_CHAIN_PHASE0
        "cmp %w[rest], #1\n\t"
        "b.eq 2f\n\t"
        VELMORAX_CHAIN_PHASE1
        "cmp %w[rest], #2\n\t"
        "b.eq 2f\n\t"
        VELMORAX_CHAIN_PHASE2
        "2:\n\t"
        "st1 {v0.2d-v3.2d}, [%[chain]], #64\n\t"
        "st1 {v4.2d-v7.2d}, [%[chain]]\n\t"
        : [cand] "+r"(cand), [turns] "+r"(turns), [chain] "+r"(chain)
        : [rest] "r"(rest), [zeros] "r"(kZeros)
        : "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v16", "v17", "v18", "v19", "v20", "v21",
          "v22", "v23", "cc", "memory");
    // clang-format on
}

#undef VELMORAX_ALL_VECTORS
#undef VELMORAX_CHAIN_PHASE3
#undef VELMORAX_CHAIN_PHASE2
#undef VELMORAX_CHAIN_PHASE1
#undef VELMORAX_CHAIN_PHASE0
#undef VELMORAX_CHAIN_GROUP
#undef VELMORAX_CROSS_LAST
#undef VELMORAX_CROSS_TURN
#undef VELMORAX_CROSS_GROUP
#undef VELMORAX_FMLA

constexpr Kernels kNeon{"neon",
                        gather,
                        {6, crossPassSix},
                        {2, pairs::crossPass<Neon, 2>},
                        pairs::crossPass<Neon, 1>,
                        {16, chainPassSixteen},
                        pairs::chainPass<Neon, 1>,
                        pairs::normalise<Neon>};

}  // namespace

const Kernels& neonKernels() { return kNeon; }

}  // namespace splice

#endif
