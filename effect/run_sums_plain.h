// The plain kernels' loops, the reference for every instruction set's own (run_sums_plain.cpp)
// and the parts of the 32-bit ARM set that need nothing better (run_sums_vfp.cpp).
#pragma once

#include <cmath>

#include "run_sums.h"

namespace splice {
namespace plain {

// R runs per pass share each load of the reference and of the samples the runs overlap on. Three
// runs' twelve partial sums and the loaded values fill 32-bit ARM's sixteen registers.
template <int R>
inline void crossPass(const double* ref, const double* cand, int32_t groups, double* cross) {
    double acc[R][kLanes];
    VELMORAX_UNROLL for (int g = 0; g < R; ++g)
        VELMORAX_UNROLL for (int lane = 0; lane < kLanes; ++lane) acc[g][lane] = 0.0;
    for (int32_t m = 0; m < groups; ++m, ref += kLanes, cand += kLanes) {
        VELMORAX_UNROLL for (int lane = 0; lane < kLanes; ++lane)
            VELMORAX_UNROLL for (int g = 0; g < R; ++g) acc[g][lane] += ref[lane] * cand[g + lane];
    }
    VELMORAX_UNROLL for (int g = 0; g < R; ++g) cross[g] =
        (acc[g][0] + acc[g][2]) + (acc[g][1] + acc[g][3]);
}

// C neighbouring chains (a multiple of four) read C neighbouring samples of each group.
template <int C>
inline void chainPass(const double* cand, int32_t groups, double* chain) {
    double acc[C];
    VELMORAX_UNROLL for (int s = 0; s < C; ++s) acc[s] = 0.0;
    for (int32_t m = 0; m < groups; ++m, cand += kLanes)
        VELMORAX_UNROLL for (int s = 0; s < C; ++s) acc[s] += cand[s] * cand[s];
    VELMORAX_UNROLL for (int s = 0; s < C; ++s) chain[s] = acc[s];
}

// The gather's contiguous runs: up to the end of the ring, then on from its start (a search's
// stretch wraps at most once). copy(from, run, out) takes every stride-th sample of a run.
template <class Copy>
inline void gatherRuns(const float* ring, int32_t ringMask, int32_t start, int32_t stride,
                       int32_t n, double* out, Copy copy) {
    int32_t index =
        static_cast<int32_t>(static_cast<uint32_t>(start) & static_cast<uint32_t>(ringMask));
    while (n > 0) {
        const int32_t untilWrap = (ringMask + 1 - index + stride - 1) / stride;
        const int32_t run = n < untilWrap ? n : untilWrap;
        copy(ring + index, run, out);
        out += run;
        n -= run;
        index = (index + stride * run) & ringMask;
    }
}

// out[k] = from[stride * k] for first <= k < n.
inline void copyEvery(const float* from, int32_t stride, int32_t first, int32_t n, double* out) {
    for (int32_t k = first; k < n; ++k) out[k] = static_cast<double>(from[stride * k]);
}

inline void gather(const float* ring, int32_t ringMask, int32_t start, int32_t stride, int32_t n,
                   double* out) {
    gatherRuns(ring, ringMask, start, stride, n, out,
               [stride](const float* from, int32_t run, double* to) {
                   copyEvery(from, stride, 0, run, to);
               });
}

inline void normalise(double refEnergy, const double* cross, const double* energy, int32_t runs,
                      float* rho) {
    for (int32_t i = 0; i < runs; ++i) {
        rho[i] = static_cast<float>(
            cross[i] / std::sqrt(refEnergy * (kEnergyFloor + energy[i]) + kProductFloor));
    }
}

}  // namespace plain
}  // namespace splice
