// PitchVoice: one delay-line pitch shifter whose splices are placed by waveform correlation.
#pragma once

#include <cstdint>

struct PitchVoice {
    static constexpr int32_t kRingSize = 8192;
    static constexpr int32_t kRingMask = kRingSize - 1;

    float buffer[kRingSize] = {};
    int32_t writeIndex = 0;
    double delay = 700.0;
    double spliceDelay = 0.0;
    float fadePhase = 0.0f;
    float fadeStep = 0.01f;
    bool splicing = false;
    float ratio = 0.5f;
    bool tight = false;

    // Audio thread: one sample in, one sample out.
    float processSample(float input);
    // Audio thread: output[i] = processSample(input[i]) for i < frames.
    void process(const float* input, float* output, int32_t frames);
    // Called by processSample when the read head has drifted to its trigger.
    void findSplice();
    // Empties the ring and puts the read head halfway between the mode's splice triggers.
    void clear();
};
