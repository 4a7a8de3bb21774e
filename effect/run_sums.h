// The kernels behind the splice search's sums, one set per instruction set. Every set adds the
// same products in the same order (splice_search.h), so which set runs changes no bit; the
// choice is made in chosenKernels alone.
#pragma once

#include <cstdint>

#include "splice_search.h"

namespace splice {

// One pass over the groups of four products for a few neighbouring runs:
// lanes[g][L] += ref[4m + L] * cand[g + 4m + L] for g < runs and L < kLanes, adding the products
// of m = 0, 1, ... groups - 1 in that order.
struct CrossPass {
    int32_t runs;
    void (*sum)(const double* ref, const double* cand, int32_t groups, double (*lanes)[kLanes]);
};

// One pass over the groups for a few neighbouring chains: chain[s] += cand[s + 4m]^2 for
// s < chains, adding m = 0, 1, ... groups - 1 in that order. Lane L of the energy of the run that
// starts at cand + g is chain g + L, so neighbouring runs share their chains and each chain is
// summed once for up to four runs.
struct ChainPass {
    int32_t chains;
    void (*sum)(const double* cand, int32_t groups, double* chain);
};

struct Kernels {
    const char* name;
    CrossPass cross[3];   // widest first; the last one sums a single run
    ChainPass chains[2];  // widest first; the last one sums four chains
    // rho[i] = cross[i] / sqrt(refEnergy * (1e-9 + energy[i]) + 1e-12), rounded to float.
    void (*normalise)(double refEnergy, const double* cross, const double* energy, int32_t runs, float* rho);
};

// The reference: plain loops in the one order (and the set for processors without
// double-precision vectors).
const Kernels& plainKernels();
#if defined(__aarch64__)
const Kernels& neonKernels();
#endif
#if defined(__x86_64__)
const Kernels& sse2Kernels();
// Only where avx2Usable().
const Kernels& avx2Kernels();
bool avx2Usable();
#endif

// The widest set this processor runs.
const Kernels& chosenKernels();

// runSums and accumulate (splice_search.h) with the given set.
void runSumsWith(const Kernels& kernels, const double* ref, const double* cand, int32_t n, int32_t runs,
                 double* cross, double* energy);
void accumulateWith(const Kernels& kernels, LaneSums& sums, const double* ref, const double* cand,
                    int32_t n);

}  // namespace splice
