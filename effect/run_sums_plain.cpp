// The plain kernels: the reference for every instruction set's own, and what processors without
// double-precision vectors run (32-bit ARM).
#include <cmath>

#include "run_sums.h"

namespace splice {

namespace {

// R runs per pass share each load of the reference and of the samples the runs overlap on. Three
// runs' twelve partial sums and the loaded values fill 32-bit ARM's sixteen registers.
template <int R>
void crossPass(const double* ref, const double* cand, int32_t groups, double* cross) {
    double acc[R][kLanes];
    VELMORAX_UNROLL for (int g = 0; g < R; ++g)
        VELMORAX_UNROLL for (int lane = 0; lane < kLanes; ++lane) acc[g][lane] = 0.0;
    for (int32_t m = 0; m < groups; ++m, ref += kLanes, cand += kLanes) {
        VELMORAX_UNROLL for (int lane = 0; lane < kLanes; ++lane)
            VELMORAX_UNROLL for (int g = 0; g < R; ++g) acc[g][lane] += ref[lane] * cand[g + lane];
    }
    VELMORAX_UNROLL for (int g = 0; g < R; ++g) cross[g] = (acc[g][0] + acc[g][2]) + (acc[g][1] + acc[g][3]);
}

// C neighbouring chains (a multiple of four) read C neighbouring samples of each group.
template <int C>
void chainPass(const double* cand, int32_t groups, double* chain) {
    double acc[C];
    VELMORAX_UNROLL for (int s = 0; s < C; ++s) acc[s] = 0.0;
    for (int32_t m = 0; m < groups; ++m, cand += kLanes)
        VELMORAX_UNROLL for (int s = 0; s < C; ++s) acc[s] += cand[s] * cand[s];
    VELMORAX_UNROLL for (int s = 0; s < C; ++s) chain[s] = acc[s];
}

void normalise(double refEnergy, const double* cross, const double* energy, int32_t runs, float* rho) {
    for (int32_t i = 0; i < runs; ++i) {
        rho[i] = static_cast<float>(cross[i] / std::sqrt(refEnergy * (kEnergyFloor + energy[i]) + kProductFloor));
    }
}

constexpr Kernels kPlain{"plain", {3, crossPass<3>}, {2, crossPass<2>}, crossPass<1>, {8, chainPass<8>},
                         chainPass<4>, normalise};

}  // namespace

const Kernels& plainKernels() { return kPlain; }

}  // namespace splice
