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

// x[i] = softClip(x[i]) for i < n <= kSoftClipBlock, bit for bit: the samples past the knee
// gathered, and their tanh taken several at a time.
constexpr int32_t kSoftClipBlock = 128;
inline void softClipBlock(float* x, int32_t n) {
    float knee[kSoftClipBlock];
    int32_t at[kSoftClipBlock];
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i) {
        const float magnitude = std::fabs(x[i]);
        if (std::isnan(x[i])) {
            x[i] = 0.0f;
        } else if (magnitude > 0.9f) {
            knee[m] = 10.0f * (magnitude - 0.9f);
            at[m++] = i;
        }
    }
    portableTanhBlock(knee, knee, m);
    for (int32_t k = 0; k < m; ++k) {
        const float clipped = 0.9f + 0.1f * knee[k];
        x[at[k]] = x[at[k]] < 0.0f ? -clipped : clipped;
    }
}
