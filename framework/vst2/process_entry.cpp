// The frame's VST 2.x side: the process entry, the host's time information and the MIDI send
// records. Audio thread: allocates nothing, takes no lock, calls nothing of the system but the
// host callback.
#include "vst2_binding.h"

namespace mpc {
namespace vst2 {
namespace {

// The host's transport flags that the frame asks for: ppq, tempo, bars, cycle, time signature.
constexpr intptr_t kTimeInfoRequest =
    kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstCyclePosValid | kVstTimeSigValid;
static_assert(kTimeInfoRequest == 0x3E00, "time info request flags");

void copyTransport(const VstTimeInfo& info, ProcessContext& context) {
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

}  // namespace

void Instance::readTransport(ProcessContext& context) {
    const auto* timeInfo = reinterpret_cast<const VstTimeInfo*>(
        callHost(audioMasterGetTime, 0, kTimeInfoRequest, nullptr, 0.0f));
    if (timeInfo != nullptr) copyTransport(*timeInfo, context);
}

bool Instance::sendMidi(const MidiEvent* events, int32_t count) {
    if (audioMaster_ == nullptr || effect_ == nullptr) return false;
    for (int32_t i = 0; i < count; ++i) {
        const MidiEvent& event = events[i];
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
    return true;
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

}  // namespace vst2
}  // namespace mpc
