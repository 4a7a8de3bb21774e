// The LV2 instance's life: creation, port connection, activation and the run entry, which hands
// each block to the same processBlock frame as the VST 2.x binding.
#include "lv2_instance.h"

#include <lv2/atom/atom.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "lv2_binding.h"
#include "lv2_ports.h"

namespace mpc {
namespace lv2 {
namespace {

const LV2_URID_Map* findUridMap(const LV2_Feature* const* features) {
    if (features == nullptr) return nullptr;
    for (; *features != nullptr; ++features)
        if ((*features)->URI != nullptr && std::strcmp((*features)->URI, LV2_URID__map) == 0)
            return static_cast<const LV2_URID_Map*>((*features)->data);
    return nullptr;
}

Instance* bind(PluginFactory make, const char* uri, double sampleRate, const LV2_URID_Map* map) {
    auto instance = std::make_unique<Instance>();
    instance->plugin.reset(make());
    Plugin& plugin = *instance->plugin;
    plugin.attachHost(instance.get());
    plugin.setHostSampleRate(sampleRate);
    instance->inputs.assign(static_cast<size_t>(plugin.numInputs()), nullptr);
    instance->outputs.assign(static_cast<size_t>(plugin.numOutputs()), nullptr);
    instance->controls.assign(static_cast<size_t>(plugin.numParams()), nullptr);
    for (const Parameter& p : plugin.params()) instance->lastSeen.push_back(p.defaultValue);
    if (map != nullptr) {
        instance->chunkKey = map->map(map->handle, chunkKey(uri).c_str());
        instance->chunkType = map->map(map->handle, LV2_ATOM__Chunk);
    }
    return instance.release();
}

}  // namespace

LV2_Handle instantiate(PluginFactory make, const char* uri, double sampleRate,
                       const LV2_Feature* const* features) noexcept {
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return nullptr;
    const LV2_URID_Map* map = findUridMap(features);
    if (map != nullptr && map->map == nullptr) map = nullptr;
    try {
        return bind(make, uri, sampleRate, map);
    } catch (...) {
        return nullptr;  // the unique_ptrs have freed what was built
    }
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
    auto& self = *static_cast<Instance*>(handle);
    const Plugin& plugin = *self.plugin;
    auto* buffer = static_cast<float*>(data);
    if (port < audioOutputPort(plugin, 0)) {
        self.inputs[port] = buffer;
    } else if (port < controlPort(plugin, 0)) {
        self.outputs[port - audioOutputPort(plugin, 0)] = buffer;
    } else if (port < portCount(plugin)) {
        self.controls[port - controlPort(plugin, 0)] = buffer;
    }
}

void applyControlChanges(Instance& self) {
    const size_t count = self.controls.size();
    for (size_t i = 0; i < count; ++i) {
        const float* port = self.controls[i];
        if (port == nullptr) continue;
        const float value = *port;
        if (value == self.lastSeen[i]) continue;
        self.lastSeen[i] = value;
        if (std::isnan(value)) continue;
        self.plugin->setParameterPlain(static_cast<int32_t>(i), value);
    }
}

void takeRestoredValues(Instance& self) {
    const Plugin& plugin = *self.plugin;
    for (int32_t i = 0; i < plugin.numParams(); ++i)
        self.lastSeen[static_cast<size_t>(i)] = plugin.plainValue(i);
}

// The engine starts clean with the values the ports hold now, as it does after a VST 2.x host
// has set its parameters and switched it on.
void activate(LV2_Handle handle) {
    auto& self = *static_cast<Instance*>(handle);
    applyControlChanges(self);
    try {
        self.plugin->resume();
    } catch (...) {
        // Nothing reaches the host; the next run prepares again.
    }
}

void run(LV2_Handle handle, uint32_t sampleCount) {
    auto& self = *static_cast<Instance*>(handle);
    applyControlChanges(self);
    if (sampleCount < 1 || sampleCount > static_cast<uint32_t>(INT32_MAX)) return;
    for (float* input : self.inputs)
        if (input == nullptr) return;  // the engine reads every input
    // The binding's services give the frame its default transport and take no MIDI, as a VST 2.x
    // host without a callback does.
    try {
        self.plugin->processBlock(self.inputs.data(), self.outputs.data(),
                                  static_cast<int32_t>(sampleCount));
    } catch (...) {
        // The block is lost; the host must never see an exception.
    }
}

void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle handle) { delete static_cast<Instance*>(handle); }

}  // namespace lv2
}  // namespace mpc
