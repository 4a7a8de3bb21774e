// VoiceBank: the engine's four pitch-shift voices over one ring of input, run side by side.
#pragma once

#include <cstdint>

#include "kernel_set.h"
#include "pitch_voice.h"
#include "voice_ring.h"

struct VoiceBank {
    static constexpr int32_t kVoices = 4;

    VoiceRing ring;
    PitchVoice voices[kVoices];

    // 1, 2 or 4 (VoiceRing::kMaxScale) for the ring and every voice; clears them.
    void setScale(int32_t scale) {
        ring.setScale(scale);
        for (PitchVoice& voice : voices) voice.setScale(ring.scale());
    }
    // Empties the ring and puts every voice's read head at its mode's start.
    void clear() {
        ring.clear();
        for (PitchVoice& voice : voices) voice.clear();
    }

    // out[i][v] is voice v's output for input[i], i < frames: the ring takes each sample once,
    // then the four voices read it in lanes (one voice each) where the kernels have them; every
    // set gives the same bits. While the ring holds only +0.0 and so does the input, the voices
    // skip their reads, which would give +0.0 (the heads are finite: ratios within the voice's
    // range), and only move their heads.
    void process(const KernelSet& kernels, const float* input, float (*out)[kVoices],
                 int32_t frames) {
        kernels.voices(ring, voices, input, &out[0][0], frames, *kernels.sums);
    }
};

// The same for count voices (1 to kVoices) on one ring, one voice after another on every sample
// and with every read made: the reference of VoiceBank::process, its searches with the plain
// sums. out[i * count + v] is voice v's output.
void processVoicesPlain(VoiceRing& ring, PitchVoice* voices, int32_t count, const float* input,
                        float* out, int32_t frames);
