// The LV2 boundary: the descriptor's entries, which find their instance through the handle and
// forward to mpc::Plugin, the same framework the VST 2.x binding drives.
#pragma once

#include <lv2/core/lv2.h>

#include "plugin.h"

namespace mpc {
namespace lv2 {

using PluginFactory = Plugin* (*)();

// One plug-in of a binary: the descriptor the host gets, the effect it constructs, and the URI
// that names its state's one property (editions whose states are interchangeable share it).
struct Edition {
    LV2_Descriptor descriptor;  // first: the host's descriptor pointer points at the edition
    PluginFactory make;
    const char* stateUri;
};

// Constructs the edition's effect and binds it; null for a sample rate that is not a positive
// finite number or when memory runs out. Without the urid:map feature the instance works but
// keeps no state: simple hosts pass no features at all. Never throws.
LV2_Handle instantiate(const LV2_Descriptor* descriptor, double sampleRate, const char* bundlePath,
                       const LV2_Feature* const* features) noexcept;
void connectPort(LV2_Handle handle, uint32_t port, void* data);
void activate(LV2_Handle handle);
void run(LV2_Handle handle, uint32_t sampleCount);
void deactivate(LV2_Handle handle);
void cleanup(LV2_Handle handle);
const void* extensionData(const char* uri);

constexpr Edition editionOf(const char* uri, PluginFactory make, const char* stateUri) {
    return {{uri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData},
            make,
            stateUri};
}

}  // namespace lv2
}  // namespace mpc
