// The soft clipper's tanh four values at a time, for x86_64 processors with AVX. Compiled for the
// baseline processor like the rest; only tanhInFourLanes uses the wider instructions, and only in
// the kernel sets that require them (kernel_set.cpp).
#if defined(__x86_64__)

#include "kernel_set.h"
#include "portable_tanh_lanes.h"

namespace {

typedef double Double4 __attribute__((vector_size(32)));

__attribute__((target("avx"))) int32_t tanhInFourLanes(const float* x, float* out, int32_t n) {
    return tanhInLanes<Double4, 4>(x, out, n);
}

}  // namespace

void avxTanhBlock(const float* x, float* out, int32_t n) {
    const int32_t i = tanhInFourLanes(x, out, n);
    pairsTanhBlock(x + i, out + i, n - i);
}

#endif
