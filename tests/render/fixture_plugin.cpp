// A tiny VST 2.x effect for the render tool's tests, without a descriptor: one parameter "Gain"
// (output = input * 2 * normalised value, 0.5 = unity) and two programs "Unity" and "Quiet".
// Built again with FIXTURE_INSTRUMENT (no audio inputs) and FIXTURE_NO_ENTRY (no entry point at
// all), for the tool's refusals, with FIXTURE_READS_TEXT, which shows the gain in percent of
// unity ("100.0") and reads that text back, as some plug-ins without a descriptor do, and with
// FIXTURE_TAIL, the tail it reports (without it, 0).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vst_abi.h"

#ifndef FIXTURE_NO_ENTRY
namespace {

struct Fixture {
    AEffect effect{};
    float gain = 0.5f;
};

Fixture* self(AEffect* e) { return static_cast<Fixture*>(e->object); }

intptr_t dispatcher(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float) {
    static const char* const programs[] = {"Unity", "Quiet"};
    switch (opcode) {
        case effClose:
            delete self(e);
            return 0;
        case effSetProgram:
            if (value == 0 || value == 1) self(e)->gain = value == 0 ? 0.5f : 0.25f;
            return 0;
        case effGetParamName:
            if (index == 0) std::strcpy(static_cast<char*>(ptr), "Gain");
            return 0;
        case effGetProgramNameIndexed:
            if (index < 0 || index > 1) return 0;
            std::strcpy(static_cast<char*>(ptr), programs[index]);
            return 1;
#ifdef FIXTURE_TAIL
        case effGetTailSize:
            return FIXTURE_TAIL;
#endif
        case effGetEffectName:
            std::strcpy(static_cast<char*>(ptr), "Fixture");
            return 1;
#ifdef FIXTURE_READS_TEXT
        case effGetParamDisplay:
            if (index == 0)
                std::snprintf(static_cast<char*>(ptr), 9, "%.1f", 200.0 * self(e)->gain);
            return 0;
        case effString2Parameter:
            if (index != 0 || ptr == nullptr) return 0;
            self(e)->gain =
                static_cast<float>(std::strtod(static_cast<char*>(ptr), nullptr) / 200.0);
            return 1;
#endif
        default:
            return 0;  // no effString2Parameter: the tool must fall back to normalised values
    }
}

void setParameter(AEffect* e, int32_t index, float value) {
    if (index == 0) self(e)->gain = value;
}

float getParameter(AEffect* e, int32_t index) { return index == 0 ? self(e)->gain : 0.0f; }

void processReplacing(AEffect* e, float** in, float** out, int32_t frames) {
    const float gain = 2.0f * self(e)->gain;
    for (int32_t c = 0; c < e->numOutputs; ++c)
        for (int32_t i = 0; i < frames; ++i) out[c][i] = in[c][i] * gain;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback) {
    auto* fixture = new Fixture;
    AEffect& e = fixture->effect;
    e.magic = kEffectMagic;
    e.dispatcher = dispatcher;
    e.setParameter = setParameter;
    e.getParameter = getParameter;
    e.processReplacing = processReplacing;
    e.numPrograms = 2;
    e.numParams = 1;
#ifdef FIXTURE_INSTRUMENT
    e.numInputs = 0;
#else
    e.numInputs = 2;
#endif
    e.numOutputs = 2;
    e.flags = effFlagsCanReplacing;
    e.object = fixture;
    return &e;
}
#else
extern "C" __attribute__((visibility("default"))) int notAPlugin() { return 0; }
#endif
