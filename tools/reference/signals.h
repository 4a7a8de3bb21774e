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
    uint32_t noiseState = 12345u;
};

}  // namespace signals
