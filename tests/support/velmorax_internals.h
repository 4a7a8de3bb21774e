// The engine's private state, opened to the engine's own tests: they set up and observe the
// voices, the levels, the filter, the envelope and the gate the way only the engine may.
#pragma once

#include "velmorax.h"

struct VelmoraxInternals {
    static float sampleRate(const Velmorax& fx) { return fx.sampleRate; }
    static VoiceBank& voices(Velmorax& fx) { return fx.voices; }
    static const float* levels(const Velmorax& fx) { return fx.levels; }
    static LowPass& lowPass(Velmorax& fx) { return fx.lowPass; }
    static float envelope(const Velmorax& fx) { return fx.envelope; }
    static float gate(const Velmorax& fx) { return fx.gate; }
};
