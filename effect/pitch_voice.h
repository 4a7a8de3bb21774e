// PitchVoice: one delay-line pitch shifter whose splices are placed by waveform correlation.
#pragma once

#include <cstdint>

struct PitchVoice {
    // The voice's distances in samples (ring, triggers, jumps, search range, crossfade and window)
    // fit 44.1 and 48 kHz. At higher rates the engine sets `scale`, which makes every one of them
    // that many times as long, so that the voice keeps its timing; the ring's storage is sized
    // for the largest scale, and the ring in use is the first kBaseRingSize * scale samples.
    static constexpr int32_t kBaseRingSize = 8192;
    static constexpr int32_t kBaseRingMask = kBaseRingSize - 1;
    static constexpr int32_t kMaxScale = 4;
    // The ratios the voice's distances are made for; the engine keeps its ratios within them,
    // and the search's scratch is sized for the longest window they allow.
    static constexpr float kMinRatio = 0.2f;
    static constexpr float kMaxRatio = 5.0f;

    float buffer[kBaseRingSize * kMaxScale] = {};
    int32_t writeIndex = 0;
    double delay = 700.0;
    double spliceDelay = 0.0;
    float fadePhase = 0.0f;
    float fadeStep = 0.01f;
    bool splicing = false;
    float ratio = 0.5f;
    bool tight = false;
    int32_t scale = 1;  // 1, 2 or 4 (kMaxScale); a new scale takes effect with clear()

    // Audio thread: one sample in, one sample out.
    float processSample(float input);
    // Audio thread: output[i] = processSample(input[i]) for i < frames, the same bits; the
    // engine's way, a chunk at a time.
    void process(const float* input, float* output, int32_t frames);
    // Called by process when the read head has drifted to its trigger: places the next splice
    // where the waveform best repeats. Needs ratio within [kMinRatio, kMaxRatio].
    void findSplice();
    // Empties the ring and puts the read head halfway between the mode's splice triggers.
    void clear();

    int32_t ringMask() const { return kBaseRingSize * scale - 1; }
};
