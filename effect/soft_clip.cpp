/*
 * Clips one sample by its magnitude, then restores the sign.
 */
#include "soft_clip.h"

#include <cmath>

#include "portable_tanh.h"

float softClip(float x) {
    if (std::isnan(x)) return 0.0f;
    const float magnitude = std::fabs(x);
    if (magnitude <= 0.9f) return x;
    // Since 10 * 0.1 is 1, the slope stays continuous at 0.9; magnitude 1.0 gives about 0.976.
    const float clipped = 0.9f + 0.1f * portableTanh(10.0f * (magnitude - 0.9f));
    return x < 0.0f ? -clipped : clipped;
}
