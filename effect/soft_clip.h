// The output stage's soft clipper: transparent up to 0.9, then a tanh knee toward 1.0. Inline:
// the chain calls it for every output sample.
#pragma once

#include <cmath>
#include <cstdint>

#include "portable_tanh.h"

// NaN gives 0, so a poisoned sample never reaches the host.
inline float softClip(float x) {
    if (std::isnan(x)) return 0.0f;
    const float magnitude = std::fabs(x);
    if (magnitude <= 0.9f) return x;
    const float clipped = 0.9f + 0.1f * portableTanh(10.0f * (magnitude - 0.9f));
    return x < 0.0f ? -clipped : clipped;
}

// out[i] = softClip(x[i]) for i < n <= kSoftClipBlock, bit for bit: the samples past the knee
// gathered, and their tanh taken several at a time. out and x do not overlap.
constexpr int32_t kSoftClipBlock = 128;
inline void softClipBlock(const float* x, float* out, int32_t n) {
    float knee[kSoftClipBlock];
    int32_t at[kSoftClipBlock];
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i) {
        const float magnitude = std::fabs(x[i]);
        out[i] = std::isnan(x[i]) ? 0.0f : x[i];
        if (magnitude > 0.9f) {
            knee[m] = 10.0f * (magnitude - 0.9f);
            at[m++] = i;
        }
    }
    portableTanhBlock(knee, knee, m);
    for (int32_t k = 0; k < m; ++k) {
        const float clipped = 0.9f + 0.1f * knee[k];
        out[at[k]] = x[at[k]] < 0.0f ? -clipped : clipped;
    }
}
