// The event queues: short MIDI messages into the fixed input queue, in arrival order, and the
// engine's events into the output queue. Audio thread: no allocation, no lock.
#include "plugin.h"

namespace mpc {
namespace {

// Meaningful bytes of a message with this status byte.
uint8_t messageSize(uint8_t status) {
    if (status >= 0xC0 && status <= 0xDF) return 2;  // program change, channel pressure
    if (status < 0xF0) return 3;                     // other channel messages, stray data bytes
    if (status == 0xF2) return 3;                    // song position
    if (status == 0xF1 || status == 0xF3) return 2;  // quarter frame, song select
    return 1;
}

}  // namespace

bool Plugin::queueInputEvent(int32_t frameOffset, uint8_t status, uint8_t data1, uint8_t data2) {
    if (inputEventCount_ >= kMaxEvents) return false;
    MidiEvent& record = inputEvents_[inputEventCount_];
    record.frameOffset = frameOffset < 0 ? 0 : frameOffset;
    record.status = status;
    record.data1 = data1;
    record.data2 = data2;
    record.size = messageSize(status);
    ++inputEventCount_;
    return true;
}

bool Plugin::queueOutputEvent(const MidiEvent& event) {
    if (outputEventCount_ >= kMaxEvents) return false;
    outputEvents_[outputEventCount_++] = event;
    return true;
}

}  // namespace mpc
