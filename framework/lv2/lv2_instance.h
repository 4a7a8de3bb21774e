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
    // The value each control port last held; ports start at their parameter's default, so a
    // host that leaves a port at its default does not overwrite a restored state.
    std::vector<float> lastSeen;
    // 0 without the host's urid:map: the state extension then refuses.
    LV2_URID chunkKey = 0;
    LV2_URID chunkType = 0;  // atom:Chunk
};

// Writes every connected control port whose value moved since it was last seen; NaN is ignored.
// Real-time safe.
void applyControlChanges(Instance& instance);

}  // namespace lv2
}  // namespace mpc
