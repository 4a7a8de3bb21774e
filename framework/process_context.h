// The per-block record the frame builds on its stack and hands to the engine's process slot.
#pragma once

#include <cstdint>

#include "midi_event.h"

namespace mpc {

struct ProcessContext {
    const float* const* inputs = nullptr;
    float* const* outputs = nullptr;
    int32_t numInputs = 0;
    int32_t numOutputs = 0;
    int32_t numFrames = 0;
    const MidiEvent* events = nullptr;
    int32_t numEvents = 0;
    double sampleRate = 44100.0;
    bool hasTransport = false;
    bool isPlaying = false;
    bool isRecording = false;
    bool isCycleActive = false;
    bool tempoValid = false;
    bool ppqPositionValid = false;
    double tempo = 120.0;
    double ppqPosition = 0.0;
    double barStartPosition = 0.0;
    double cycleStartPosition = 0.0;
    double cycleEndPosition = 0.0;
    double samplePosition = 0.0;
    int32_t timeSigNumerator = 4;
    int32_t timeSigDenominator = 4;
};

}  // namespace mpc
