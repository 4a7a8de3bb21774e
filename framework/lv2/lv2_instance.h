// One LV2 instance: the plug-in, the host's port buffers and what the binding remembers of them,
// the bypass and its buffers, and the plug-in's host services under LV2. Private to the binding.
#pragma once

#include <lv2/urid/urid.h>

#include <atomic>
#include <memory>
#include <vector>

#include "lv2_bypass.h"
#include "lv2_ports.h"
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

    // One control input. lastSeen is the value the port is known to show: first its parameter's
    // default, after a state restore the value the state gave the parameter. A port that differs
    // is applied, so the sound follows the ports as the host shows them.
    struct Control {
        int32_t parameter;
        const float* port;
        float lastSeen;
    };

    // Frames the engine plays into the bypass buffers at a time.
    static constexpr int32_t kSliceFrames = 256;

    std::unique_ptr<Plugin> plugin;
    PortLayout layout;
    std::vector<float*> inputs;   // one per audio input, null until connected
    std::vector<float*> outputs;  // one per audio output
    std::vector<Control> controls;
    const float* enabled = nullptr;  // the enable switch; on while the host connects none
    Bypass bypass;
    // While bypassed or fading: the engine's output and a copy of the input, one slice per output
    // channel each, and the channel pointers into them.
    std::vector<float> wet, dry;
    std::vector<float*> inputSlices, wetSlices;
    // Set by a state restore, which may run beside run() on another thread; the next run takes
    // the restored values as what the ports show.
    std::atomic<bool> restored{false};
    // 0 without the host's urid:map: the state extension then refuses.
    LV2_URID chunkKey = 0;
    LV2_URID chunkType = 0;  // atom:Chunk
};

// Writes every connected control port whose value moved since it was last seen; NaN is ignored.
// Takes a restore's values first. Real-time safe.
void applyControlChanges(Instance& instance);

}  // namespace lv2
}  // namespace mpc
