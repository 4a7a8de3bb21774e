// The splice search's scoring: which candidate stretch of a ring best repeats the window behind
// the read head. The sums run in one fixed order of additions on every processor (run_sums.h),
// so every target and every instruction set picks the same lag.
#pragma once

#include <cstdint>

#include "run_sums.h"

namespace splice {

// The most samples a search compares per candidate, and the most lags it scores.
constexpr int32_t kMaxProducts = 1000;
constexpr int32_t kMaxLags = 341;

// One search over a ring of ringMask + 1 float samples (a power of two, a multiple of stride).
// The window and every candidate compare `products` samples, one every `stride`. The lags scored
// are firstLag, firstLag + stride, ..., lastLag; a larger lag is a longer delay, so lag L's
// candidate starts L samples before lagZeroStart.
struct Span {
    const float* ring;
    int32_t ringMask;
    int32_t stride;
    int32_t products;      // 1 .. kMaxProducts
    int32_t refStart;      // ring index of the window's first sample
    int32_t lagZeroStart;  // ring index at which lag 0's candidate starts
    int32_t firstLag;      // firstLag <= lastLag, at most kMaxLags lags
    int32_t lastLag;
    int32_t range;  // the lag at which the penalty reaches its full -0.02
};

// The lag whose candidate correlates best with the window (normalised correlation, in double,
// rounded to float), less a penalty of 0.02 |lag| / range; on equal scores the more negative lag.
// The same lag with every kernel set.
int32_t bestLag(const Span& span, const Kernels& kernels);

}  // namespace splice
