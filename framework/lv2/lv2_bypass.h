// The enable switch that hosts bypass a plug-in through: off, the output is the input, channel
// for channel. A switch in either direction crossfades between the engine's output and the input
// over a short fixed time, so that bypassing in the middle of a note does not click.
#pragma once

#include <cstdint>

namespace mpc {
namespace lv2 {

class Bypass {
public:
    // Long enough that the fade's own slope stays below that of a loud low note, short enough to
    // feel immediate under a foot switch.
    static constexpr double kFadeSeconds = 0.02;

    // Instantiation: the fade's length at the host's rate.
    void setRate(double sampleRate);
    // Activation: the switch's position, taken without a fade.
    void jumpTo(bool on);
    // Every run: where the switch stands now; a change starts a fade from wherever it is.
    void follow(bool on) { on_ = on; }
    bool on() const { return on_; }
    bool settledOn() const { return on_ && position_ == length_; }
    int32_t fadeFrames() const { return length_; }

    // The engine's share of the next frames (0: the input alone, 1: the engine alone), moving
    // the fade one step per frame.
    void nextGains(float* gains, int32_t frames);

private:
    int32_t length_ = 1;
    int32_t position_ = 1;  // 0 to length_: frames of the fade toward on
    bool on_ = true;
};

// out[i] = the input where the engine's share is 0, the engine's output where it is 1, and the
// straight line between them in the fade. out may be dry or wet.
void crossfade(const float* dry, const float* wet, const float* gains, float* out, int32_t frames);

}  // namespace lv2
}  // namespace mpc
