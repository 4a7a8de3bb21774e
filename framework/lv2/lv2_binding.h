// The LV2 boundary: the descriptor's entries, which find their instance through the handle and
// forward to mpc::Plugin, the same framework the VST 2.x binding drives.
#pragma once

#include <lv2/core/lv2.h>

#include "plugin.h"

namespace mpc {
namespace lv2 {

using PluginFactory = Plugin* (*)();

// Constructs the effect through make and binds it; null for a sample rate that is not a positive
// finite number or when memory runs out. Without the urid:map feature the instance works but
// keeps no state: simple hosts pass no features at all. Never throws.
LV2_Handle instantiate(PluginFactory make, const char* uri, double sampleRate,
                       const LV2_Feature* const* features) noexcept;
void connectPort(LV2_Handle handle, uint32_t port, void* data);
void activate(LV2_Handle handle);
void run(LV2_Handle handle, uint32_t sampleCount);
void deactivate(LV2_Handle handle);
void cleanup(LV2_Handle handle);
const void* extensionData(const char* uri);

template <PluginFactory Make>
LV2_Handle instantiateWith(const LV2_Descriptor* self, double rate, const char*,
                           const LV2_Feature* const* features) {
    return instantiate(Make, self->URI, rate, features);
}

// The descriptor of one plug-in binary: its URI and the effect it constructs.
template <PluginFactory Make>
constexpr LV2_Descriptor descriptorFor(const char* uri) {
    return {uri,     instantiateWith<Make>, connectPort, activate, run, deactivate,
            cleanup, extensionData};
}

}  // namespace lv2
}  // namespace mpc
