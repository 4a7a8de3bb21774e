// LowPass's design, in single precision.
#include "low_pass.h"

#include <cmath>

namespace {

constexpr float kTwoPi = 6.2831855f;  // 2 pi rounded to float
// 2 Q for Q = 0.7071, the maximally flat response.
constexpr float kTwoQ = 1.4142f;

}  // namespace

void LowPass::design(float cutoff, float sampleRate) {
    const float limit = kMaxCutoffFraction * sampleRate;
    const float f = limit < cutoff ? limit : cutoff;
    const float omega = f * kTwoPi / sampleRate;
    const float cs = std::cos(omega);
    const float alpha = std::sin(omega) / kTwoQ;
    const float a0 = 1.0f + alpha;
    b0 = (1.0f - cs) * 0.5f / a0;
    b1 = (1.0f - cs) / a0;
    b2 = (1.0f - cs) * 0.5f / a0;
    a1 = -2.0f * cs / a0;
    a2 = (1.0f - alpha) / a0;
}
