/*
 * Turns the on/off switch into a gain ramp that moves one whole step per frame, and mixes input
 * and engine output by it. setRate sizes the ramp and puts the position at the end the switch
 * names.
 */
#include "lv2_bypass.h"

#include <cmath>

namespace mpc {
namespace lv2 {

void Bypass::setRate(double sampleRate) {
    const double frames = std::round(sampleRate * kFadeSeconds);
    // At 48000 Hz the fade is 960 frames; the floor of 1 keeps nextGains from dividing by zero.
    length_ = frames < 1.0 ? 1 : frames > 1e6 ? 1000000 : static_cast<int32_t>(frames);
    position_ = on_ ? length_ : 0;
}

void Bypass::jumpTo(bool on) {
    on_ = on;
    position_ = on ? length_ : 0;
}

void Bypass::nextGains(float* gains, int32_t frames) {
    const float length = static_cast<float>(length_);
    for (int32_t i = 0; i < frames; ++i) {
        if (on_ && position_ < length_) ++position_;
        if (!on_ && position_ > 0) --position_;
        gains[i] = static_cast<float>(position_) / length;
    }
}

void crossfade(const float* dry, const float* wet, const float* gains, float* out, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
        const float g = gains[i];
        // The ends copy their side's bits: bypassed, the input passes untouched.
        out[i] = g == 0.0f ? dry[i] : g == 1.0f ? wet[i] : dry[i] + (wet[i] - dry[i]) * g;
    }
}

}  // namespace lv2
}  // namespace mpc
