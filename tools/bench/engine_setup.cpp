#include "engine_setup.h"

#include <algorithm>
#include <cmath>

namespace bench {

const char* settingName(Setting setting) {
    switch (setting) {
        case Setting::Defaults: return "defaults";
        case Setting::Classic3Oct: return "classic3oct";
        case Setting::AllVoicesFull: return "all_voices_full";
    }
    return "";
}

int32_t blockFramesAt(double sampleRate) {
    const long factor = std::max(1L, std::lround(sampleRate / 48000.0));
    return static_cast<int32_t>(std::min<long>(kBlockFrames * factor, kMaxBlockFrames));
}

std::unique_ptr<Velmorax> makeEngine(Setting setting, double sampleRate, int32_t blockFrames) {
    auto engine = std::make_unique<Velmorax>();
    engine->setHostSampleRate(sampleRate);
    engine->setMaxBlockSize(blockFrames);
    if (setting == Setting::Classic3Oct) engine->selectProgram(4);
    if (setting == Setting::AllVoicesFull) {
        for (int32_t p : {Velmorax::kSub2, Velmorax::kSub1, Velmorax::kUp1, Velmorax::kUp2}) {
            engine->setParameterPlain(p, 100.0f);
        }
    }
    return engine;
}

void TestSignal::render(float* left, float* right, int32_t frames) {
    static const double kBass[] = {55.0, 73.42, 65.41, 49.0};
    static const double kChord[] = {220.0, 277.18, 329.63};
    const double twoPi = 6.283185307179586;
    for (int32_t i = 0; i < frames; ++i, ++frame) {
        const int64_t note = frame / static_cast<int64_t>(sampleRate * 0.5);
        const double bass = kBass[note % 4];
        phases[0] += twoPi * bass / sampleRate;
        double chord = 0.0;
        for (int k = 0; k < 3; ++k) {
            phases[k + 1] += twoPi * kChord[k] * (1.0 + 0.5 * (note % 3)) / sampleRate;
            chord += std::sin(phases[k + 1]);
        }
        noiseState = noiseState * 1664525u + 1013904223u;
        const double noise = static_cast<double>(noiseState >> 8) / 16777216.0 - 0.5;
        const double bassLine = 0.5 * std::sin(phases[0]) + 0.15 * std::sin(2.0 * phases[0]);
        left[i] = static_cast<float>(bassLine + 0.08 * chord + 0.01 * noise);
        right[i] = static_cast<float>(bassLine + 0.06 * chord - 0.01 * noise);
    }
    for (double& p : phases) p = std::fmod(p, twoPi);
}

BlockRunner::BlockRunner(Setting setting, double sampleRate, int32_t blockSize)
    : engine(makeEngine(setting, sampleRate, blockSize)), blockFrames(std::min(blockSize, kMaxBlockFrames)) {
    const size_t frames = static_cast<size_t>(6.0 * sampleRate) / blockFrames * blockFrames;
    left.resize(frames);
    right.resize(frames);
    TestSignal(sampleRate).render(left.data(), right.data(), static_cast<int32_t>(frames));
}

void BlockRunner::next(bool process) {
    std::copy(left.begin() + position, left.begin() + position + blockFrames, in[0]);
    std::copy(right.begin() + position, right.begin() + position + blockFrames, in[1]);
    position = (position + blockFrames) % left.size();
    if (process) {
        float* inputs[2] = {in[0], in[1]};
        float* outputs[2] = {out[0], out[1]};
        engine->processBlock(inputs, outputs, blockFrames);
        sum += out[0][blockFrames / 2] + out[1][blockFrames - 1];
    } else {
        sum += in[0][blockFrames / 2] + in[1][blockFrames - 1];
    }
}

}  // namespace bench
