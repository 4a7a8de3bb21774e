// One pitch-shift voice alone on a ring of its own: how the tests and the benchmarks set up a
// voice's state and run it, through the plain path.
#pragma once

#include <cstdint>

#include "kernel_set.h"
#include "pitch_voice.h"
#include "voice_bank.h"
#include "voice_ring.h"

struct VoiceOnRing {
    VoiceRing ring;
    PitchVoice voice;
    PitchVoice::Heads& heads = voice.heads;

    // Mode, ratio and scale set, then ring and read head cleared.
    VoiceOnRing(bool tight, float ratio, int32_t scale = 1) {
        voice.setTight(tight);
        voice.setRatio(ratio);
        ring.setScale(scale);
        voice.setScale(scale);
    }

    float processSample(float x) {
        float out;
        processVoicesPlain(ring, &voice, 1, &x, &out, 1);
        return out;
    }
    // With the processor's widest sums, as an instance would search.
    void findSplice() { voice.findSplice(ring, ring.writeIndex(), *chosenKernelSet().sums); }
    void clear() {
        ring.clear();
        voice.clear();
    }
};
