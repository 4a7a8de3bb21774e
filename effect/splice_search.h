// The inner sums of the splice search: correlation and energy over contiguous runs of widened
// samples, in one fixed order of additions on every processor.
//
// Every product is formed in double from two widened floats, which is exact, so the only rounding
// is in the additions. Product k of a sum goes to lane k % 4, each lane adds its products in
// increasing k starting from +0.0, and the lanes combine as (lane0 + lane2) + (lane1 + lane3).
// The SSE2 and NEON builds keep lanes 0-1 and 2-3 in two vector registers; the scalar build
// (32-bit ARM has no double-precision vectors) keeps the same four lanes in scalars, so all
// targets round identically.
#pragma once

#include <cstdint>

namespace splice {

constexpr int kLanes = 4;

struct LaneSums {
    double cross[kLanes] = {};
    double energy[kLanes] = {};
};

// Adds ref[k] * cand[k] to the cross lanes and cand[k]^2 to the energy lanes for k < n. A sum
// split into several calls keeps the one lane order as long as every call but the last covers a
// multiple of kLanes products.
void accumulate(LaneSums& sums, const double* ref, const double* cand, int32_t n);

// The sum of x[k]^2 for k < n, in the same lane order.
double sumSquares(const double* x, int32_t n);

// (lane0 + lane2) + (lane1 + lane3).
double combine(const double lanes[kLanes]);

// out[k] = ring[(start + 2k) mod ringSize] widened to double, for k < n: the every-second-sample
// runs the search compares, laid out contiguously. ringSize is a power of two.
void gatherEveryOther(const float* ring, int32_t ringMask, int32_t start, int32_t n, double* out);

}  // namespace splice
