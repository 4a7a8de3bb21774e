// One LV2 instance: the plug-in, the host's port buffers and what the binding remembers of them.
// Private to the binding.
#pragma once

#include <lv2/urid/urid.h>

#include <memory>
#include <vector>

#include "plugin.h"

namespace mpc {
namespace lv2 {

struct Instance {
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
