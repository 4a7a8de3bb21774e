// The kernels behind the splice search's sums, one set per instruction set. Every set adds the
// same products in the same order, so which set runs changes no bit; the choice is made with
// every other kernel's, in chosenKernelSet (kernel_set.h).
//
// The order: product k of a sum goes to lane k % 4, each lane adds its products in increasing k
// starting from +0.0, and the lanes combine as (lane0 + lane2) + (lane1 + lane3).
//
// Every product is of two floats widened to double: 24 by 24 significant bits fit double's 53,
// and the exponents stay far inside its range, so the product is exact. A fused multiply-add
// rounds once, after adding that exact product, which is exactly what the separate add rounds:
// the sets whose processors have one use it in these sums, with the same bits. Nowhere else is
// a multiply fused (the normalisation's product is of doubles and is rounded).
#pragma once

#include <cstdint>

// On the kernels' loops over registers: unrolled, their sums stay in registers, where rolled
// GCC may keep an array of them in memory and store it on every group.
#define VELMORAX_UNROLL _Pragma("GCC unroll 32")

namespace splice {

constexpr int32_t kLanes = 4;

// The terms that keep the normalisation finite on silence:
// rho = cross / sqrt(refEnergy * (kEnergyFloor + energy) + kProductFloor).
constexpr double kEnergyFloor = 1e-9;
constexpr double kProductFloor = 1e-12;

// Runs summed per call of runSums, which is what the search's scratch per batch holds.
constexpr int32_t kBatchRuns = 96;

// cross[g] = the combined lanes of ref[4m + L] * cand[g + 4m + L] over m < groups and L < 4,
// for the pass's runs g. A sum whose products are not a whole number of groups is padded with
// zeros in ref, which add +-0 to lanes that are never -0: the same bits.
using CrossSum = void (*)(const double* ref, const double* cand, int32_t groups, double* cross);
struct CrossPass {
    int32_t runs;
    CrossSum sum;
};

// chain[s] = cand[s]^2 + cand[s + 4]^2 + ... over m < groups, in that order from +0.0, for the
// pass's chains s. Lane L of the energy of the run that starts at cand + g is chain g + L, so
// neighbouring runs share their chains and each chain is summed once for up to four runs.
using ChainSum = void (*)(const double* cand, int32_t groups, double* chain);
struct ChainPass {
    int32_t chains;
    ChainSum sum;
};

// rho[i] = cross[i] / sqrt(refEnergy * (kEnergyFloor + energy[i]) + kProductFloor), rounded to
// float, for i < runs.
using Normalise = void (*)(double refEnergy, const double* cross, const double* energy,
                           int32_t runs, float* rho);

// out[k] = ring[(start + stride * k) mod (ringMask + 1)] widened to double, for k < n: the
// samples a search compares, laid out contiguously (the ring holds ringMask + 1 samples, a power
// of two and a multiple of stride).
using Gather = void (*)(const float* ring, int32_t ringMask, int32_t start, int32_t stride,
                        int32_t n, double* out);

struct Kernels {
    const char* name;
    Gather gather;
    CrossPass wideCross;    // the most runs per pass
    CrossPass narrowCross;  // what the wide passes leave, a few at a time
    CrossSum oneCross;      // one run: whatever the passes above leave
    ChainPass wideChains;   // the most chains per pass, a multiple of four
    ChainSum fourChains;    // four chains: what the wide passes leave
    Normalise normalise;
};

// The reference: plain loops in the one order (and the set for processors without
// double-precision vectors).
const Kernels& plainKernels();
#if defined(__aarch64__)
const Kernels& neonKernels();
#endif
#if defined(__arm__) && !defined(__aarch64__)
const Kernels& vfpKernels();
#endif
#if defined(__x86_64__)
const Kernels& sse2Kernels();
// Only where the processor has AVX2 and FMA.
const Kernels& avx2Kernels();
#endif

// The combined sums of candidate runs i < runs (at most kBatchRuns), run i starting at cand + i,
// each over n products: cross[i] = sum of ref[k] * cand[i + k], energy[i] = sum of cand[i + k]^2.
// ref holds n values padded with zeros to a multiple of kLanes, cand runs - 1 + that many.
void runSums(const Kernels& kernels, const double* ref, const double* cand, int32_t n, int32_t runs,
             double* cross, double* energy);

// The sum of ref[k]^2 over k < n, in the one order; ref padded as for runSums.
double energyOf(const Kernels& kernels, const double* ref, int32_t n);

// n rounded up to whole groups of kLanes.
constexpr int32_t paddedLength(int32_t n) { return (n + kLanes - 1) / kLanes * kLanes; }

}  // namespace splice
