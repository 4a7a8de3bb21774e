// The test signals that the tests, the benchmarks and the instruction counter share: fixed,
// deterministic stereo material for the voices to splice on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace signals {

struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(size_t frames = 0) : left(frames), right(frames) {}
    size_t frames() const { return left.size(); }
};

// Uniform noise in [-0.5, 0.5), 24 bits a value, from a 32-bit linear congruential generator:
// the same values on every target.
struct Noise {
    uint32_t state;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
};

// sin(2 pi cycles) from basic double arithmetic alone, without the maths library, whose last bit
// may differ between targets: every target gets the same bits. Error below 1e-12.
double sineOfCycles(double cycles);

// A deterministic programme signal (a few partials moving in pitch, and a little noise) with a
// peak of about `peak`; `variant` picks another one of the same kind.
Stereo musicSignal(size_t frames, double sampleRate, float peak = 0.5f, uint32_t variant = 0);

// A bass line under a three-note chord with a little noise, new notes every half second, so the
// voices splice on changing material. Deterministic: the same frames on every run.
class TestSignal {
public:
    explicit TestSignal(double sampleRate) : sampleRate(sampleRate) {}
    void render(float* left, float* right, int32_t frames);

private:
    double sampleRate;
    int64_t frame = 0;
    double phases[4] = {};
    Noise noise{12345u};
};

}  // namespace signals
