// The inner sums of the splice search: correlation and energy over contiguous runs of widened
// samples, in one fixed order of additions on every processor.
//
// Every product is formed in double from two widened floats, which is exact, so the only rounding
// is in the additions. Product k of a sum goes to lane k % 4, each lane adds its products in
// increasing k starting from +0.0, and the lanes combine as (lane0 + lane2) + (lane1 + lane3).
// How the kernels (run_sums.h) share loads and lanes among runs changes no sum, so every target
// and every instruction set rounds identically.
#pragma once

#include <cstdint>

namespace splice {

constexpr int kLanes = 4;

struct LaneSums {
    double cross[kLanes] = {};
    double energy[kLanes] = {};
};

// Adds ref[k] * cand[k] to sums.cross and cand[k]^2 to sums.energy, for k < n. A sum split into
// several calls keeps the one lane order as long as every call but the last covers a multiple of
// kLanes products.
void accumulate(LaneSums& sums, const double* ref, const double* cand, int32_t n);

// (lane0 + lane2) + (lane1 + lane3).
inline double combine(const double lanes[kLanes]) {
    return (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
}

// The combined sums of candidate runs i < runs, run i starting at cand + i, each over n products:
// cross[i] = sum of ref[k] * cand[i + k], energy[i] = sum of cand[i + k]^2.
void runSums(const double* ref, const double* cand, int32_t n, int32_t runs, double* cross, double* energy);

// The normalised correlation of each run, rounded to float:
// rho[i] = cross[i] / sqrt(refEnergy * (1e-9 + energy[i]) + 1e-12), for i < runs.
void normalise(double refEnergy, const double* cross, const double* energy, int32_t runs, float* rho);

// out[k] = ring[(start + stride * k) mod ringSize] widened to double, for k < n: the samples the
// search compares, one every stride, laid out contiguously. ringSize is a power of two and a
// multiple of stride.
void gather(const float* ring, int32_t ringMask, int32_t start, int32_t stride, int32_t n, double* out);

}  // namespace splice
