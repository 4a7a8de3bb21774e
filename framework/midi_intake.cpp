// MIDI intake from effProcessEvents: the host's short MIDI events are copied, in order, into the
// fixed input queue. Runs on the audio thread: no allocation, no lock.
#include "plugin.h"

namespace mpc {
namespace {

// Meaningful bytes of a message with this status byte.
uint8_t messageSize(uint8_t status) {
    if (status >= 0xC0 && status <= 0xDF) return 2;  // program change, channel pressure
    if (status < 0xF0) return 3;                      // other channel messages, stray data bytes
    if (status == 0xF2) return 3;                     // song position
    if (status == 0xF1 || status == 0xF3) return 2;   // quarter frame, song select
    return 1;
}

}  // namespace

void Plugin::queueInputEvents(const VstEvents* events) {
    if (events == nullptr || events->numEvents < 1) return;
    // The host's array is numEvents long although the record declares two entries; index it
    // through a plain pointer rather than the declared array.
    const VstEvent* const* list = events->events;
    for (int32_t i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = list[i];
        if (event == nullptr || event->type != kVstMidiType) continue;
        if (inputEventCount >= kMaxEvents) return;  // the rest of this call is dropped
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        MidiEvent& record = inputEvents[inputEventCount];
        record.frameOffset = midi->deltaFrames < 0 ? 0 : midi->deltaFrames;
        record.status = static_cast<uint8_t>(midi->midiData[0]);
        record.data1 = static_cast<uint8_t>(midi->midiData[1]);
        record.data2 = static_cast<uint8_t>(midi->midiData[2]);
        record.size = messageSize(record.status);
        ++inputEventCount;
    }
}

}  // namespace mpc
