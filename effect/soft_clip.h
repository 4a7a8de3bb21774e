// The output stage's soft clipper: transparent up to 0.9, then a tanh knee toward 1.0. Inline:
// the chain calls it for every output sample.
#pragma once

#include <cmath>

#include "portable_tanh.h"

// NaN gives 0, so a poisoned sample never reaches the host.
inline float softClip(float x) {
    if (std::isnan(x)) return 0.0f;
    const float magnitude = std::fabs(x);
    if (magnitude <= 0.9f) return x;
    const float clipped = 0.9f + 0.1f * portableTanh(10.0f * (magnitude - 0.9f));
    return x < 0.0f ? -clipped : clipped;
}
