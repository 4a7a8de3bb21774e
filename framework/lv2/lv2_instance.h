// One LV2 instance: the plug-in, the host's port buffers and what the binding remembers of them,
// and the plug-in's host services under LV2. Private to the binding.
#pragma once

#include <lv2/urid/urid.h>

#include <memory>
#include <vector>

#include "plugin.h"

namespace mpc {
namespace lv2 {

// The host hears of parameter changes through the control ports it writes itself, and this
// binding offers no transport and no MIDI output: those services tell nobody.
struct Instance final : HostServices {
    void automate(int32_t, float) override {}
    void updateDisplay() override {}
    void readTransport(ProcessContext&) override {}
    bool sendMidi(const MidiEvent*, int32_t) override { return false; }

    std::unique_ptr<Plugin> plugin;
    std::vector<float*> inputs;          // one per audio input, null until connected
    std::vector<float*> outputs;         // one per audio output
    std::vector<const float*> controls;  // one per parameter
    // The value each control port is known to show: first its parameter's default, after a
    // state restore the value the state gave the parameter. A port that differs is applied, so
    // the sound follows the ports as the host shows them.
    std::vector<float> lastSeen;
    // 0 without the host's urid:map: the state extension then refuses.
    LV2_URID chunkKey = 0;
    LV2_URID chunkType = 0;  // atom:Chunk
};

// Writes every connected control port whose value moved since it was last seen; NaN is ignored.
// Real-time safe.
void applyControlChanges(Instance& instance);
// After a state restore: the restored values count as what the ports show, so ports the host
// then sets to the same values leave the restored cells as they are.
void takeRestoredValues(Instance& instance);

}  // namespace lv2
}  // namespace mpc
