// The soft clipper's tanh two values at a time, for the instruction sets whose registers hold
// two doubles: SSE2 and NEON.
#if defined(__x86_64__) || defined(__aarch64__)

#include "kernel_set.h"
#include "portable_tanh_lanes.h"

namespace {

typedef double Double2 __attribute__((vector_size(16)));

}  // namespace

void pairsTanhBlock(const float* x, float* out, int32_t n) {
    int32_t i = tanhInLanes<Double2, 2>(x, out, n);
    for (; i < n; ++i) out[i] = tanhOne(x[i]);
}

#endif
