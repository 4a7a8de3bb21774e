// What the engine benchmark and the instruction counter run: a fixed stereo signal and the
// engine at a few settings, driven through the plug-in's block frame (flush-to-zero included).
#pragma once

#include <cstdint>
#include <memory>

#include "velmorax.h"

namespace bench {

enum class Setting {
    Defaults,       // a fresh instance
    Classic3Oct,    // factory program 4
    AllVoicesFull,  // "sub2", "sub1", "up1", "up2" at 100 %
};

const char* settingName(Setting setting);

std::unique_ptr<Velmorax> makeEngine(Setting setting, double sampleRate);

constexpr int32_t kBlockFrames = 128;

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

// One stereo block through processBlock, with the in and out buffers it needs.
class BlockRunner {
public:
    BlockRunner(Setting setting, double sampleRate) : engine(makeEngine(setting, sampleRate)), signal(sampleRate) {}
    // Renders the next input block; processes it unless only the signal is wanted.
    void next(bool process);
    float checksum() const { return sum; }
    Velmorax& plugin() { return *engine; }

private:
    std::unique_ptr<Velmorax> engine;
    TestSignal signal;
    float in[2][kBlockFrames] = {};
    float out[2][kBlockFrames] = {};
    float sum = 0.0f;
};

}  // namespace bench
