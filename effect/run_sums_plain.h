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

inline void normalise(double refEnergy, const double* cross, const double* energy, int32_t runs,
                      float* rho) {
    for (int32_t i = 0; i < runs; ++i) {
        rho[i] = static_cast<float>(
            cross[i] / std::sqrt(refEnergy * (kEnergyFloor + energy[i]) + kProductFloor));
    }
}

}  // namespace plain
}  // namespace splice
