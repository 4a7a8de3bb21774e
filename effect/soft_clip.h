// The output stage's soft clipper: transparent up to 0.9, then a tanh knee toward 1.0. Inline:
// the chain calls it for every output sample.
#pragma once

#include <cmath>
#include <cstdint>

#include "kernel_set.h"
#include "portable_tanh.h"

// Past the knee at 0.9: the tanh's argument for a magnitude, and the clipped sample of x from
// that tanh.
constexpr float kKnee = 0.9f;
inline float kneeArgument(float magnitude) { return 10.0f * (magnitude - kKnee); }
inline float kneeOutput(float x, float tanhOfArgument) {
    const float clipped = kKnee + 0.1f * tanhOfArgument;
    return x < 0.0f ? -clipped : clipped;
}

// NaN gives 0, so a poisoned sample never reaches the host.
inline float softClip(float x) {
    if (std::isnan(x)) return 0.0f;
    const float magnitude = std::fabs(x);
    if (magnitude <= kKnee) return x;
    return kneeOutput(x, portableTanh(kneeArgument(magnitude)));
}

// out[i] = softClip(x[i]) for i < n <= kSoftClipBlock, bit for bit: the samples past the knee
// gathered, and their tanh taken several at a time by tanhBlock (any kernel set's). out and x do
// not overlap.
constexpr int32_t kSoftClipBlock = 128;
inline void softClipBlock(const float* x, float* out, int32_t n, TanhBlock tanhBlock) {
    float knee[kSoftClipBlock];
    int32_t at[kSoftClipBlock];
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i) {
        const float magnitude = std::fabs(x[i]);
        // A sample inside the knee passes after one comparison, which fails for NaN.
        if (magnitude <= kKnee) {
            out[i] = x[i];
        } else if (std::isnan(x[i])) {
            out[i] = 0.0f;
        } else {
            knee[m] = kneeArgument(magnitude);
            at[m++] = i;
        }
    }
    tanhBlock(knee, knee, m);
    for (int32_t k = 0; k < m; ++k) out[at[k]] = kneeOutput(x[at[k]], knee[k]);
}
