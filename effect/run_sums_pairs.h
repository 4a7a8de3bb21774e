// The kernels for two-lane double-precision vectors, written once for any such instruction set:
// P supplies the pair type and its operations (run_sums_sse2.cpp, run_sums_neon.cpp). Lanes 0-1
// and 2-3 of a sum are two pairs.
#pragma once

#include "run_sums_plain.h"

namespace splice {
namespace pairs {

// x[j] = the pair at p + step j, one load each: what P::loadOverlapping (step 1) and
// P::loadConsecutive (step 2) do where the instruction set has no better way.
template <class P, int N>
void loadEach(const double* p, typename P::Pair (&x)[N], int step = 1) {
    VELMORAX_UNROLL for (int j = 0; j < N; ++j) x[j] = P::load(p + step * j);
}

// Plain form (run_sums_plain.cpp):
//     for m < groups, lane < 4, g < R: lane sum [g][lane] += ref[4m + lane] * cand[g + 4m + lane]
// The runs' pairs of samples overlap, so a group loads R + 2 pairs of samples for 2 R products of
// pairs (P::loadOverlapping: x[j] = the pair at cand + j). P::mulAdd(acc, a, b) is acc + a * b
// with the product exact (run_sums.h).
template <class P, int R>
void crossPass(const double* ref, const double* cand, int32_t groups, double* cross) {
    typename P::Pair l01[R], l23[R];
    VELMORAX_UNROLL for (int g = 0; g < R; ++g) l01[g] = l23[g] = P::zero();
    for (int32_t m = 0; m < groups; ++m, ref += kLanes, cand += kLanes) {
        const typename P::Pair r01 = P::load(ref), r23 = P::load(ref + 2);
        typename P::Pair x[R + 2];
        P::loadOverlapping(cand, x);
        VELMORAX_UNROLL for (int g = 0; g < R; ++g) {
            l01[g] = P::mulAdd(l01[g], r01, x[g]);
            l23[g] = P::mulAdd(l23[g], r23, x[g + 2]);
        }
    }
    // (lane0 + lane2, lane1 + lane3), then the two added.
    VELMORAX_UNROLL for (int g = 0; g < R; ++g) cross[g] = P::sumOfPair(P::add(l01[g], l23[g]));
}

// Plain form: for s < 4 Q, m < groups: chain[s] += cand[s + 4m]^2
// Q groups of four neighbouring chains, two pairs each (P::loadConsecutive: x[j] = the pair at
// cand + 2 j).
template <class P, int Q>
void chainPass(const double* cand, int32_t groups, double* chain) {
    typename P::Pair acc[2 * Q];
    VELMORAX_UNROLL for (int j = 0; j < 2 * Q; ++j) acc[j] = P::zero();
    for (int32_t m = 0; m < groups; ++m, cand += kLanes) {
        typename P::Pair x[2 * Q];
        P::loadConsecutive(cand, x);
        VELMORAX_UNROLL for (int j = 0; j < 2 * Q; ++j) acc[j] = P::mulAdd(acc[j], x[j], x[j]);
    }
    VELMORAX_UNROLL for (int j = 0; j < 2 * Q; ++j) P::store(chain + 2 * j, acc[j]);
}

// Plain form: rho[i] = float(cross[i] / sqrt(refEnergy * (kEnergyFloor + energy[i]) +
// kProductFloor)) Correctly rounded products, square roots, quotients and conversions: the same
// bits two at a time. The product here is of doubles, so it stays a separate multiply.
template <class P>
void normalise(double refEnergy, const double* cross, const double* energy, int32_t runs,
               float* rho) {
    const typename P::Pair eRef = P::splat(refEnergy), energyFloor = P::splat(kEnergyFloor),
                           productFloor = P::splat(kProductFloor);
    int32_t i = 0;
    for (; i + 2 <= runs; i += 2) {
        const typename P::Pair e =
            P::add(P::mul(eRef, P::add(energyFloor, P::load(energy + i))), productFloor);
        P::storeFloats(rho + i, P::div(P::load(cross + i), P::sqrt(e)));
    }
    if (i < runs) plain::normalise(refEnergy, cross + i, energy + i, runs - i, rho + i);
}

template <class P, int WideRuns, int WideChains>
constexpr Kernels kernels(const char* name, Gather gather) {
    return Kernels{name,
                   gather,
                   {WideRuns, crossPass<P, WideRuns>},
                   {2, crossPass<P, 2>},
                   crossPass<P, 1>,
                   {WideChains, chainPass<P, WideChains / 4>},
                   chainPass<P, 1>,
                   normalise<P>};
}

}  // namespace pairs
}  // namespace splice
