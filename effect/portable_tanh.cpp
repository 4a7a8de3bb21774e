// The soft clipper's tanh one value at a time: the reference form, and the plain kernel set's
// block.
#include "portable_tanh.h"

#include "kernel_set.h"
#include "portable_tanh_lanes.h"

float portableTanh(float x) { return tanhOne(x); }

void plainTanhBlock(const float* x, float* out, int32_t n) {
    for (int32_t i = 0; i < n; ++i) out[i] = portableTanh(x[i]);
}
