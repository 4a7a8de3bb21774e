// The LV2 port layout of a plug-in: its audio inputs, its audio outputs, then one control input
// per parameter in parameter order. The binding and the bundle's description both use it.
#pragma once

#include <cstdint>
#include <string>

#include "plugin.h"

namespace mpc {
namespace lv2 {

inline uint32_t audioInputPort(const Plugin&, int32_t channel) {
    return static_cast<uint32_t>(channel);
}
inline uint32_t audioOutputPort(const Plugin& plugin, int32_t channel) {
    return static_cast<uint32_t>(plugin.numInputs() + channel);
}
inline uint32_t controlPort(const Plugin& plugin, int32_t parameter) {
    return static_cast<uint32_t>(plugin.numInputs() + plugin.numOutputs() + parameter);
}
inline uint32_t portCount(const Plugin& plugin) { return controlPort(plugin, plugin.numParams()); }

// The state property that holds the chunk: the plug-in's URI with a fragment of its own.
inline std::string chunkKey(const char* pluginUri) { return std::string(pluginUri) + "#chunk"; }

}  // namespace lv2
}  // namespace mpc
