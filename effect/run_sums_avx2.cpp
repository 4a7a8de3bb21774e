// The x86_64 kernels for processors with AVX2 and FMA: the four lanes of a sum in one register,
// fused multiply-add (exact in these sums, run_sums.h). Compiled for the baseline processor like
// the rest; only these functions use the wider instructions, and only in the kernel set that
// requires them (kernel_set.cpp).
#if defined(__x86_64__)

#include <immintrin.h>

#include "run_sums_plain.h"

#define VELMORAX_AVX2 __attribute__((target("avx2,fma")))

namespace splice {

namespace {

// Plain form (run_sums_plain.cpp):
//     for m < groups, lane < 4, g < R: lane sum [g][lane] += ref[4m + lane] * cand[g + 4m + lane]
// One register per run; eight runs keep the adder busy.
template <int R>
VELMORAX_AVX2 void crossPass(const double* ref, const double* cand, int32_t groups, double* cross) {
    __m256d acc[R];
    VELMORAX_UNROLL for (int g = 0; g < R; ++g) acc[g] = _mm256_setzero_pd();
    for (int32_t m = 0; m < groups; ++m, ref += kLanes, cand += kLanes) {
        const __m256d r = _mm256_loadu_pd(ref);
        VELMORAX_UNROLL for (int g = 0; g < R; ++g) {
            acc[g] = _mm256_fmadd_pd(r, _mm256_loadu_pd(cand + g), acc[g]);
        }
    }
    VELMORAX_UNROLL for (int g = 0; g < R; ++g) {
        // (lane0 + lane2, lane1 + lane3), then the two added.
        const __m128d halves =
            _mm_add_pd(_mm256_castpd256_pd128(acc[g]), _mm256_extractf128_pd(acc[g], 1));
        cross[g] = _mm_cvtsd_f64(_mm_add_sd(halves, _mm_unpackhi_pd(halves, halves)));
    }
}

// Plain form: for s < 4 Q, m < groups: chain[s] += cand[s + 4m]^2
// Q registers of four neighbouring chains.
template <int Q>
VELMORAX_AVX2 void chainPass(const double* cand, int32_t groups, double* chain) {
    __m256d acc[Q];
    VELMORAX_UNROLL for (int j = 0; j < Q; ++j) acc[j] = _mm256_setzero_pd();
    for (int32_t m = 0; m < groups; ++m, cand += kLanes) {
        VELMORAX_UNROLL for (int j = 0; j < Q; ++j) {
            const __m256d x = _mm256_loadu_pd(cand + 4 * j);
            acc[j] = _mm256_fmadd_pd(x, x, acc[j]);
        }
    }
    VELMORAX_UNROLL for (int j = 0; j < Q; ++j) _mm256_storeu_pd(chain + 4 * j, acc[j]);
}

// Plain form:
//     rho[i] = float(cross[i] / sqrt(refEnergy * (kEnergyFloor + energy[i]) + kProductFloor))
// Correctly rounded square roots, quotients and conversions: the same bits four at a time. The
// product here is of doubles, so it stays a separate multiply.
VELMORAX_AVX2 void normalise(double refEnergy, const double* cross, const double* energy,
                             int32_t runs, float* rho) {
    const __m256d eRef = _mm256_set1_pd(refEnergy), energyFloor = _mm256_set1_pd(kEnergyFloor),
                  productFloor = _mm256_set1_pd(kProductFloor);
    int32_t i = 0;
    for (; i + 4 <= runs; i += 4) {
        const __m256d e = _mm256_add_pd(
            _mm256_mul_pd(eRef, _mm256_add_pd(energyFloor, _mm256_loadu_pd(energy + i))),
            productFloor);
        _mm_storeu_ps(
            rho + i, _mm256_cvtpd_ps(_mm256_div_pd(_mm256_loadu_pd(cross + i), _mm256_sqrt_pd(e))));
    }
    if (i < runs) plain::normalise(refEnergy, cross + i, energy + i, runs - i, rho + i);
}

constexpr Kernels kAvx2{"avx2",       plain::gather,      {8, crossPass<8>}, {4, crossPass<4>},
                        crossPass<1>, {16, chainPass<4>}, chainPass<1>,      normalise};

}  // namespace

const Kernels& avx2Kernels() { return kAvx2; }

}  // namespace splice

#endif
