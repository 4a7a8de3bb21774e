// The kernels for 32-bit ARM's VFP (sixteen double registers, no vectors of doubles): the plain
// loops, but the widest passes in assembly, where one vldm loads four or eight doubles that the
// compiler would fetch one vldr at a time. vmla.f64 rounds the product before it adds, like a
// separate multiply and add (and the product is exact here, run_sums.h).
#if defined(__arm__) && !defined(__aarch64__)

#include "run_sums_plain.h"

namespace splice {

namespace {

// The sums' starting values, loaded in one instruction (VFP has no immediate zero).
alignas(8) const double kZeros[8] = {};

// The loops below take four groups a turn, then the rest one at a time: the same groups in the
// same order, with fewer branches between them.
#define VELMORAX_CROSS_GROUP      \
    "vldmia %[r]!, {d8-d11}\n\t"  \
    "vldmia %[c]!, {d12-d15}\n\t" \
    "vmla.f64 d0, d8, d12\n\t"    \
    "vmla.f64 d1, d9, d13\n\t"    \
    "vmla.f64 d2, d10, d14\n\t"   \
    "vmla.f64 d3, d11, d15\n\t"   \
    "vmla.f64 d4, d8, d13\n\t"    \
    "vmla.f64 d5, d9, d14\n\t"    \
    "vmla.f64 d6, d10, d15\n\t"   \
    "vldr d12, [%[c]]\n\t"        \
    "vmla.f64 d7, d11, d12\n\t"

// A group's eight samples are the next group's first four and four more: the two halves of
// d8-d15 take turns holding them, and each group loads four.
#define VELMORAX_CHAIN_GROUP(LOADED, X0, X1, X2, X3, X4, X5, X6, X7) \
    "vldmia %[cand]!, {" LOADED                                      \
    "}\n\t"                                                          \
    "vmla.f64 d0, " X0 ", " X0                                       \
    "\n\t"                                                           \
    "vmla.f64 d1, " X1 ", " X1                                       \
    "\n\t"                                                           \
    "vmla.f64 d2, " X2 ", " X2                                       \
    "\n\t"                                                           \
    "vmla.f64 d3, " X3 ", " X3                                       \
    "\n\t"                                                           \
    "vmla.f64 d4, " X4 ", " X4                                       \
    "\n\t"                                                           \
    "vmla.f64 d5, " X5 ", " X5                                       \
    "\n\t"                                                           \
    "vmla.f64 d6, " X6 ", " X6                                       \
    "\n\t"                                                           \
    "vmla.f64 d7, " X7 ", " X7 "\n\t"
#define VELMORAX_CHAIN_EVEN \
    VELMORAX_CHAIN_GROUP("d12-d15", "d8", "d9", "d10", "d11", "d12", "d13", "d14", "d15")
#define VELMORAX_CHAIN_ODD \
    VELMORAX_CHAIN_GROUP("d8-d11", "d12", "d13", "d14", "d15", "d8", "d9", "d10", "d11")

// Plain form (run_sums_plain.h): crossPass<2>, kPairs times, for the runs 2 p and 2 p + 1 of
// pass p. d0-d3 hold run 0's lanes, d4-d7 run 1's; a group takes the reference in d8-d11 and
// the samples in d12-d15, then the fifth sample in d12. The passes share one call, and their
// lanes are combined where they are, in registers.
template <int32_t kPairs>
void crossPairs(const double* ref, const double* cand, int32_t groups, double* cross) {
    static_assert(kPairs >= 1, "at least one pass");
    int32_t pairs = kPairs, count;
    const double *r, *c;
    asm volatile(
        "5:\n\t"
        "vldmia %[zeros], {d0-d7}\n\t"
        "mov %[r], %[ref]\n\t"
        "mov %[c], %[cand]\n\t"
        "add %[cand], %[cand], #16\n\t"
        "lsrs %[count], %[groups], #2\n\t"
        "beq 3f\n\t"
        "1:\n\t" VELMORAX_CROSS_GROUP VELMORAX_CROSS_GROUP VELMORAX_CROSS_GROUP VELMORAX_CROSS_GROUP
        "subs %[count], %[count], #1\n\t"
        "bne 1b\n\t"
        "3:\n\t"
        "ands %[count], %[groups], #3\n\t"
        "beq 2f\n\t"
        "4:\n\t" VELMORAX_CROSS_GROUP
        "subs %[count], %[count], #1\n\t"
        "bne 4b\n\t"
        "2:\n\t"
        // (lane0 + lane2) + (lane1 + lane3), run 0's into d0 and run 1's into d1.
        "vadd.f64 d0, d0, d2\n\t"
        "vadd.f64 d2, d1, d3\n\t"
        "vadd.f64 d0, d0, d2\n\t"
        "vadd.f64 d4, d4, d6\n\t"
        "vadd.f64 d5, d5, d7\n\t"
        "vadd.f64 d1, d4, d5\n\t"
        "vstmia %[cross]!, {d0-d1}\n\t"
        "subs %[pairs], %[pairs], #1\n\t"
        "bne 5b\n\t"
        : [cand] "+r"(cand), [cross] "+r"(cross), [pairs] "+r"(pairs), [count] "=&r"(count),
          [r] "=&r"(r), [c] "=&r"(c)
        : [ref] "r"(ref), [groups] "r"(groups), [zeros] "r"(kZeros)
        : "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9", "d10", "d11", "d12", "d13",
          "d14", "d15", "cc", "memory");
}

// Plain form: chainPass<8>. d0-d7 hold the chains; four groups a turn, then the rest.
void chainPassEight(const double* cand, int32_t groups, double* chain) {
    int32_t count;
    asm volatile(
        "vldmia %[zeros], {d0-d7}\n\t"
        "cmp %[groups], #0\n\t"
        "ble 2f\n\t"
        // The first group's first four samples, as if a group before had left them.
        "vldmia %[cand]!, {d8-d11}\n\t"
        "lsrs %[count], %[groups], #2\n\t"
        "beq 3f\n\t"
        "1:\n\t" VELMORAX_CHAIN_EVEN VELMORAX_CHAIN_ODD VELMORAX_CHAIN_EVEN VELMORAX_CHAIN_ODD
        "subs %[count], %[count], #1\n\t"
        "bne 1b\n\t"
        "3:\n\t"
        "ands %[count], %[groups], #3\n\t"
        "beq 2f\n\t" VELMORAX_CHAIN_EVEN
        "cmp %[count], #1\n\t"
        "beq 2f\n\t" VELMORAX_CHAIN_ODD
        "cmp %[count], #2\n\t"
        "beq 2f\n\t" VELMORAX_CHAIN_EVEN
        "2:\n\t"
        "vstmia %[chain], {d0-d7}\n\t"
        : [cand] "+r"(cand), [count] "=&r"(count)
        : [groups] "r"(groups), [chain] "r"(chain), [zeros] "r"(kZeros)
        : "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9", "d10", "d11", "d12", "d13",
          "d14", "d15", "cc", "memory");
}

#undef VELMORAX_CHAIN_ODD
#undef VELMORAX_CHAIN_EVEN
#undef VELMORAX_CHAIN_GROUP
#undef VELMORAX_CROSS_GROUP

// Plain form (run_sums_plain.h): gather. Every second sample, eight at a time: one vldm of
// sixteen, and each even sample widened in place, into the double register whose lower half
// holds it. It reads one sample past the eighth, so the last of a run is left to the plain loop.
void gather(const float* ring, int32_t ringMask, int32_t start, int32_t stride, int32_t n,
            double* out) {
    plain::gatherRuns(ring, ringMask, start, stride, n, out,
                      [stride](const float* from, int32_t run, double* to) {
                          int32_t eights = stride == 2 && run > 0 ? (run - 1) / 8 : 0;
                          const int32_t k = 8 * eights;
                          const float* f = from;
                          double* t = to;
                          if (eights > 0) {
                              asm volatile(
                                  "1:\n\t"
                                  "vldmia %[f]!, {d0-d7}\n\t"
                                  "vcvt.f64.f32 d0, s0\n\t"
                                  "vcvt.f64.f32 d1, s2\n\t"
                                  "vcvt.f64.f32 d2, s4\n\t"
                                  "vcvt.f64.f32 d3, s6\n\t"
                                  "vcvt.f64.f32 d4, s8\n\t"
                                  "vcvt.f64.f32 d5, s10\n\t"
                                  "vcvt.f64.f32 d6, s12\n\t"
                                  "vcvt.f64.f32 d7, s14\n\t"
                                  "vstmia %[t]!, {d0-d7}\n\t"
                                  "subs %[eights], %[eights], #1\n\t"
                                  "bne 1b\n\t"
                                  : [f] "+r"(f), [t] "+r"(t), [eights] "+r"(eights)
                                  :
                                  : "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "cc", "memory");
                          }
                          plain::copyEvery(from, stride, k, run, to);
                      });
}

// Plain form: normalise, four runs a turn: one vldm each for their energies and cross sums and
// one vstm for their four floats, the arithmetic run by run as there. d8-d10 hold refEnergy and
// the two floors.
void normalise(double refEnergy, const double* cross, const double* energy, int32_t runs,
               float* rho) {
    int32_t fours = runs / 4;
    const int32_t done = 4 * fours;
    const double constants[3] = {refEnergy, kEnergyFloor, kProductFloor};
    const double *c = cross, *e = energy;
    float* r = rho;
    if (fours > 0) {
        asm volatile(
            "vldmia %[constants], {d8-d10}\n\t"
            "1:\n\t"
            "vldmia %[e]!, {d0-d3}\n\t"
            "vldmia %[c]!, {d4-d7}\n\t"
            "vadd.f64 d0, d9, d0\n\t"
            "vadd.f64 d1, d9, d1\n\t"
            "vadd.f64 d2, d9, d2\n\t"
            "vadd.f64 d3, d9, d3\n\t"
            "vmul.f64 d0, d8, d0\n\t"
            "vmul.f64 d1, d8, d1\n\t"
            "vmul.f64 d2, d8, d2\n\t"
            "vmul.f64 d3, d8, d3\n\t"
            "vadd.f64 d0, d0, d10\n\t"
            "vadd.f64 d1, d1, d10\n\t"
            "vadd.f64 d2, d2, d10\n\t"
            "vadd.f64 d3, d3, d10\n\t"
            "vsqrt.f64 d0, d0\n\t"
            "vsqrt.f64 d1, d1\n\t"
            "vsqrt.f64 d2, d2\n\t"
            "vsqrt.f64 d3, d3\n\t"
            "vdiv.f64 d4, d4, d0\n\t"
            "vdiv.f64 d5, d5, d1\n\t"
            "vdiv.f64 d6, d6, d2\n\t"
            "vdiv.f64 d7, d7, d3\n\t"
            "vcvt.f32.f64 s0, d4\n\t"
            "vcvt.f32.f64 s1, d5\n\t"
            "vcvt.f32.f64 s2, d6\n\t"
            "vcvt.f32.f64 s3, d7\n\t"
            "vstmia %[r]!, {s0-s3}\n\t"
            "subs %[fours], %[fours], #1\n\t"
            "bne 1b\n\t"
            : [c] "+r"(c), [e] "+r"(e), [r] "+r"(r), [fours] "+r"(fours)
            : [constants] "r"(constants)
            : "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9", "d10", "cc", "memory");
    }
    plain::normalise(refEnergy, cross + done, energy + done, runs - done, rho + done);
}

// Sixteen runs a call for the most, two for what they leave.
constexpr Kernels kVfp{"vfp",
                       gather,
                       {16, crossPairs<8>},
                       {2, crossPairs<1>},
                       plain::crossPass<1>,
                       {8, chainPassEight},
                       plain::chainPass<4>,
                       normalise};

}  // namespace

const Kernels& vfpKernels() { return kVfp; }

}  // namespace splice

#endif
