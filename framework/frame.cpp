// The block-processing frame around the engine's process slot. Audio thread: allocates nothing,
// takes no lock, calls nothing of the system but the host callback.
#include "fp_control.h"
#include "host_binding.h"

namespace mpc {
namespace {

// The host's transport flags that the frame asks for: ppq, tempo, bars, cycle, time signature.
constexpr intptr_t kTimeInfoRequest =
    kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstCyclePosValid | kVstTimeSigValid;
static_assert(kTimeInfoRequest == 0x3E00, "time info request flags");

// Stable: equal offsets keep their arrival order. A queue that arrives sorted costs one
// comparison per event.
void sortByFrame(MidiEvent* events, int32_t count) {
    for (int32_t i = 1; i < count; ++i) {
        const MidiEvent moving = events[i];
        int32_t j = i;
        for (; j > 0 && events[j - 1].frameOffset > moving.frameOffset; --j)
            events[j] = events[j - 1];
        events[j] = moving;
    }
}

// Late events are played at the block's last frame rather than carried into the next block.
void clampToBlock(MidiEvent* events, int32_t count, int32_t numFrames) {
    for (int32_t i = 0; i < count; ++i)
        if (events[i].frameOffset >= numFrames) events[i].frameOffset = numFrames - 1;
}

void readTransport(const VstTimeInfo& info, ProcessContext& context) {
    const auto has = [&info](int32_t flag) { return (info.flags & flag) != 0; };
    context.hasTransport = true;
    context.isPlaying = has(kVstTransportPlaying);
    context.isRecording = has(kVstTransportRecording);
    context.isCycleActive = has(kVstTransportCycleActive);
    context.tempoValid = has(kVstTempoValid);
    context.ppqPositionValid = has(kVstPpqPosValid);
    if (has(kVstTempoValid)) context.tempo = info.tempo;
    if (has(kVstPpqPosValid)) context.ppqPosition = info.ppqPos;
    if (has(kVstBarsValid)) context.barStartPosition = info.barStartPos;
    if (has(kVstCyclePosValid)) {
        context.cycleStartPosition = info.cycleStartPos;
        context.cycleEndPosition = info.cycleEndPos;
    }
    if (has(kVstTimeSigValid)) {
        context.timeSigNumerator = info.timeSigNumerator;
        context.timeSigDenominator = info.timeSigDenominator;
    }
    context.samplePosition = info.samplePos;
}

bool isInputChannel(float* const* inputs, int32_t numInputs, const float* buffer) {
    if (inputs == nullptr) return false;
    for (int32_t c = 0; c < numInputs; ++c)
        if (inputs[c] == buffer) return true;
    return false;
}

// A channel processed in place holds the input the engine is about to read: it is not cleared.
void clearOutputs(float* const* inputs, int32_t numInputs, float* const* outputs,
                  int32_t numOutputs, int32_t numFrames) {
    for (int32_t c = 0; c < numOutputs; ++c) {
        float* buffer = outputs[c];
        if (buffer == nullptr || isInputChannel(inputs, numInputs, buffer)) continue;
        for (int32_t i = 0; i < numFrames; ++i) buffer[i] = 0.0f;
    }
}

// Each distinct buffer is scaled once: a host that passes one buffer for two output channels
// must hear the same level as with separate buffers.
void scaleOutputs(float* const* outputs, int32_t numOutputs, int32_t numFrames, float scale) {
    for (int32_t c = 0; c < numOutputs; ++c) {
        float* buffer = outputs[c];
        if (buffer == nullptr || isInputChannel(outputs, c, buffer)) continue;
        for (int32_t i = 0; i < numFrames; ++i) buffer[i] *= scale;
    }
}

}  // namespace

void Plugin::sendOutputEvents() {
    const int32_t count = outputEventCount;
    for (int32_t i = 0; i < count; ++i) {
        const MidiEvent& event = outputEvents[i];
        VstMidiEvent& record = sendMidiEvents[i];
        record = VstMidiEvent{};
        record.type = kVstMidiType;
        record.byteSize = static_cast<int32_t>(sizeof(VstMidiEvent));
        record.deltaFrames = event.frameOffset;
        record.midiData[0] = static_cast<char>(event.status);
        record.midiData[1] = static_cast<char>(event.data1);
        record.midiData[2] = static_cast<char>(event.data2);
        sendEventPointers[i] = reinterpret_cast<VstEvent*>(&record);
        sendEventList.events[i] = sendEventPointers[i];
    }
    sendEventList.numEvents = count;
    sendEventList.reserved = 0;
    callHost(audioMasterProcessEvents, 0, 0, &sendEventList, 0.0f);
    outputEventCount = 0;
}

void Plugin::processBlock(float** inputs, float** outputs, int32_t numFrames) {
    const FlushToZeroScope flushDenormals;

    if (!prepared) {
        prepare(hostSampleRate, maxBlockSize > 0 ? maxBlockSize : numFrames);
        prepared = true;
    }
    // Taken with acquire so the cells a program, chunk or bulk set stored are seen by reset.
    if (resetPending.exchange(false, std::memory_order_acq_rel)) reset();
    if (numFrames > maxBlockSize) maxBlockSize = numFrames;

    ProcessContext context;
    context.inputs = inputs;
    context.outputs = outputs;
    context.numInputs = numInputs;
    context.numOutputs = numOutputs;
    context.numFrames = numFrames;
    sortByFrame(inputEvents, inputEventCount);
    clampToBlock(inputEvents, inputEventCount, numFrames);
    context.events = inputEvents;
    context.numEvents = inputEventCount;
    context.sampleRate = hostSampleRate;
    const auto* timeInfo = reinterpret_cast<const VstTimeInfo*>(
        callHost(audioMasterGetTime, 0, kTimeInfoRequest, nullptr, 0.0f));
    if (timeInfo != nullptr) readTransport(*timeInfo, context);

    if (outputs != nullptr) clearOutputs(inputs, numInputs, outputs, numOutputs, numFrames);
    outputEventCount = 0;
    process(context);
    const float scale = outputScale();
    if (scale != 1.0f && outputs != nullptr) scaleOutputs(outputs, numOutputs, numFrames, scale);
    inputEventCount = 0;

    if (outputEventCount > 0 && audioMaster != nullptr && effect != nullptr && sendsMidi)
        sendOutputEvents();
}

void vstProcessReplacing(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames) {
    Plugin* plugin = pluginOf(effect);
    if (sampleFrames < 1 || plugin == nullptr) return;
    try {
        plugin->processBlock(inputs, outputs, sampleFrames);
    } catch (...) {
        // The block is lost; the host must never see an exception.
    }
}

}  // namespace mpc
