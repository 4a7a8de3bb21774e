// One short MIDI message at a frame of the current block.
#pragma once

#include <cstdint>

namespace mpc {

struct MidiEvent {
    int32_t frameOffset = 0;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint8_t size = 0;  // meaningful bytes, 1 to 3, derived from status
};

constexpr int32_t kMaxEvents = 1024;

}  // namespace mpc
