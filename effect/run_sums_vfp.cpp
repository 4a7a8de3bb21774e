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
#define VELMORAX_CROSS_GROUP         \
    "vldmia %[ref]!, {d8-d11}\n\t"   \
    "vldmia %[cand]!, {d12-d15}\n\t" \
    "vmla.f64 d0, d8, d12\n\t"       \
    "vmla.f64 d1, d9, d13\n\t"       \
    "vmla.f64 d2, d10, d14\n\t"      \
    "vmla.f64 d3, d11, d15\n\t"      \
    "vmla.f64 d4, d8, d13\n\t"       \
    "vmla.f64 d5, d9, d14\n\t"       \
    "vmla.f64 d6, d10, d15\n\t"      \
    "vldr d12, [%[cand]]\n\t"        \
    "vmla.f64 d7, d11, d12\n\t"

#define VELMORAX_CHAIN_GROUP        \
    "vldmia %[cand], {d8-d15}\n\t"  \
    "add %[cand], %[cand], #32\n\t" \
    "vmla.f64 d0, d8, d8\n\t"       \
    "vmla.f64 d1, d9, d9\n\t"       \
    "vmla.f64 d2, d10, d10\n\t"     \
    "vmla.f64 d3, d11, d11\n\t"     \
    "vmla.f64 d4, d12, d12\n\t"     \
    "vmla.f64 d5, d13, d13\n\t"     \
    "vmla.f64 d6, d14, d14\n\t"     \
    "vmla.f64 d7, d15, d15\n\t"

// groups in %[groups] (at least 1) as %[groups] / 4 turns of four and %[rest] single groups.
#define VELMORAX_GROUP_LOOPS(GROUP)     \
    "and %[rest], %[groups], #3\n\t"    \
    "lsrs %[groups], %[groups], #2\n\t" \
    "beq 3f\n\t"                        \
    "1:\n\t" GROUP GROUP GROUP GROUP    \
    "subs %[groups], %[groups], #1\n\t" \
    "bne 1b\n\t"                        \
    "3:\n\t"                            \
    "cmp %[rest], #0\n\t"               \
    "beq 2f\n\t"                        \
    "4:\n\t" GROUP                      \
    "subs %[rest], %[rest], #1\n\t"     \
    "bne 4b\n\t"

// Plain form (run_sums_plain.h): crossPass<2>. d0-d3 hold run 0's lanes, d4-d7 run 1's; a group
// takes the reference in d8-d11 and the samples in d12-d15, then the fifth sample in d12.
void crossPassTwo(const double* ref, const double* cand, int32_t groups, double* cross) {
    double lanes[2 * kLanes];
    int32_t rest;
    asm volatile(
        "vldmia %[zeros], {d0-d7}\n\t"
        "cmp %[groups], #0\n\t"
        "ble 2f\n\t"
        VELMORAX_GROUP_LOOPS(VELMORAX_CROSS_GROUP)
        "2:\n\t"
        "vstmia %[lanes], {d0-d7}\n\t"
        : [ref] "+r"(ref), [cand] "+r"(cand), [groups] "+r"(groups), [rest] "=&r"(rest)
        : [lanes] "r"(lanes), [zeros] "r"(kZeros)
        : "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9", "d10", "d11", "d12", "d13",
          "d14", "d15", "cc", "memory");
    cross[0] = (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
    cross[1] = (lanes[4] + lanes[6]) + (lanes[5] + lanes[7]);
}

// Plain form: chainPass<8>. d0-d7 hold the chains, d8-d15 a group's eight samples.
void chainPassEight(const double* cand, int32_t groups, double* chain) {
    int32_t rest;
    asm volatile(
        "vldmia %[zeros], {d0-d7}\n\t"
        "cmp %[groups], #0\n\t"
        "ble 2f\n\t"
        VELMORAX_GROUP_LOOPS(VELMORAX_CHAIN_GROUP)
        "2:\n\t"
        "vstmia %[chain], {d0-d7}\n\t"
        : [cand] "+r"(cand), [groups] "+r"(groups), [rest] "=&r"(rest)
        : [chain] "r"(chain), [zeros] "r"(kZeros)
        : "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9", "d10", "d11", "d12", "d13",
          "d14", "d15", "cc", "memory");
}

#undef VELMORAX_GROUP_LOOPS
#undef VELMORAX_CHAIN_GROUP
#undef VELMORAX_CROSS_GROUP

constexpr Kernels kVfp{"vfp",
                       plain::gather,
                       {2, crossPassTwo},
                       {1, plain::crossPass<1>},
                       plain::crossPass<1>,
                       {8, chainPassEight},
                       plain::chainPass<4>,
                       plain::normalise};

}  // namespace

const Kernels& vfpKernels() { return kVfp; }

}  // namespace splice

#endif
