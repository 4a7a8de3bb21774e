// Velmorax: four pitch-shifted voices under and over the dry signal, low-passed, gated, mixed,
// soft-clipped and scaled.
#pragma once

#include "../framework/plugin.h"
#include "pitch_voice.h"

class Velmorax : public mpc::Plugin {
public:
    Velmorax();

    void prepare(double sampleRate, int32_t maxBlockSize) override;
    void reset() override;
    void process(mpc::ProcessContext& context) override;
    float outputScale() override;

    void updateVoices();

    float sampleRate = 44100.0f;
    PitchVoice voices[4];  // "sub2", "sub1", "up1", "up2"
    float levels[5] = {};  // "dry", "sub2", "sub1", "up1", "up2"
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;
    float lastCutoff = -1.0f;
    float envelope = 0.0f;
    float gate = 0.0f;
};

float softClip(float x);
