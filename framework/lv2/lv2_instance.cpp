// The LV2 instance's life: creation, port connection, activation and the run entry, which hands
// each block to the same processBlock frame as the VST 2.x binding.
#include "lv2_instance.h"

#include <lv2/atom/atom.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "lv2_binding.h"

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

Instance* bind(const Edition& edition, double sampleRate, const LV2_URID_Map* map) {
    auto instance = std::make_unique<Instance>();
    instance->plugin.reset(edition.make());
    Plugin& plugin = *instance->plugin;
    plugin.attachHost(instance.get());
    plugin.setHostSampleRate(sampleRate);
    instance->layout = PortLayout(plugin);
    const auto inputs = static_cast<size_t>(plugin.numInputs());
    const auto outputs = static_cast<size_t>(plugin.numOutputs());
    instance->inputs.assign(inputs, nullptr);
    instance->outputs.assign(outputs, nullptr);
    for (int32_t parameter : instance->layout.controlParameters())
        instance->controls.push_back({parameter, nullptr, plugin.param(parameter).defaultValue});
    instance->bypass.setRate(sampleRate);
    const size_t slice = Instance::kSliceFrames;
    instance->wet.assign(outputs * slice, 0.0f);
    instance->dry.assign(outputs * slice, 0.0f);
    instance->inputSlices.assign(inputs, nullptr);
    for (size_t c = 0; c < outputs; ++c) instance->wetSlices.push_back(&instance->wet[c * slice]);
    if (map != nullptr) {
        instance->chunkKey = map->map(map->handle, chunkKey(edition.stateUri).c_str());
        instance->chunkType = map->map(map->handle, LV2_ATOM__Chunk);
    }
    return instance.release();
}

// Where the host's switch stands; NaN leaves it where it was.
void followSwitch(Instance& self) {
    if (self.enabled == nullptr) return;
    const float value = *self.enabled;
    if (!std::isnan(value)) self.bypass.follow(value > 0.0f);  // a toggle: above 0 is on
}

// Bypassed or fading: the engine plays on into the instance's buffers, so that switching back on
// finds it in step with the input, and the output mixes it with the input. The input is copied
// before the engine runs and before any output is written: the host may hand any output the
// buffer of any input.
void runBypassed(Instance& self, int32_t frames) {
    Plugin& plugin = *self.plugin;
    const int32_t inputs = plugin.numInputs();
    const int32_t outputs = plugin.numOutputs();
    const int32_t slice = Instance::kSliceFrames;
    for (int32_t done = 0; done < frames; done += slice) {
        const int32_t n = std::min(slice, frames - done);
        for (int32_t c = 0; c < inputs; ++c) self.inputSlices[c] = self.inputs[c] + done;
        for (int32_t c = 0; c < outputs; ++c) {
            float* copy = &self.dry[static_cast<size_t>(c * slice)];
            if (c < inputs)
                std::copy(self.inputSlices[c], self.inputSlices[c] + n, copy);
            else
                std::fill(copy, copy + n, 0.0f);  // an output without its own input is silent
        }
        plugin.processBlock(self.inputSlices.data(), self.wetSlices.data(), n);
        float gains[Instance::kSliceFrames];
        self.bypass.nextGains(gains, n);
        for (int32_t c = 0; c < outputs; ++c) {
            if (self.outputs[c] == nullptr) continue;
            crossfade(&self.dry[static_cast<size_t>(c * slice)], self.wetSlices[c], gains,
                      self.outputs[c] + done, n);
        }
    }
}

}  // namespace

LV2_Handle instantiate(const LV2_Descriptor* descriptor, double sampleRate, const char*,
                       const LV2_Feature* const* features) noexcept {
    if (descriptor == nullptr || !(sampleRate > 0.0) || !std::isfinite(sampleRate)) return nullptr;
    const LV2_URID_Map* map = findUridMap(features);
    if (map != nullptr && map->map == nullptr) map = nullptr;
    try {
        return bind(*reinterpret_cast<const Edition*>(descriptor), sampleRate, map);
    } catch (...) {
        return nullptr;  // the unique_ptrs have freed what was built
    }
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
    auto& self = *static_cast<Instance*>(handle);
    const PortLayout& layout = self.layout;
    auto* buffer = static_cast<float*>(data);
    if (port < layout.audioOutput(0)) {
        self.inputs[port] = buffer;
    } else if (port < layout.control(0)) {
        self.outputs[port - layout.audioOutput(0)] = buffer;
    } else if (port < layout.enabled()) {
        self.controls[port - layout.control(0)].port = buffer;
    } else if (port == layout.enabled()) {
        self.enabled = buffer;
    }
}

void applyControlChanges(Instance& self) {
    if (self.restored.load(std::memory_order_acquire) &&
        self.restored.exchange(false, std::memory_order_acq_rel)) {
        for (Instance::Control& control : self.controls)
            control.lastSeen = self.plugin->plainValue(control.parameter);
    }
    for (Instance::Control& control : self.controls) {
        if (control.port == nullptr) continue;
        const float value = *control.port;
        if (value == control.lastSeen) continue;
        control.lastSeen = value;
        if (std::isnan(value)) continue;
        self.plugin->setParameterPlain(control.parameter, value);
    }
}

// The engine starts clean with the values the ports hold now, as it does after a VST 2.x host
// has set its parameters and switched it on; the switch's position counts without a fade.
void activate(LV2_Handle handle) {
    auto& self = *static_cast<Instance*>(handle);
    applyControlChanges(self);
    followSwitch(self);
    self.bypass.jumpTo(self.bypass.on());
    try {
        self.plugin->resume();
    } catch (...) {
        // Nothing reaches the host; the next run prepares again.
    }
}

void run(LV2_Handle handle, uint32_t sampleCount) {
    auto& self = *static_cast<Instance*>(handle);
    applyControlChanges(self);
    followSwitch(self);
    if (sampleCount < 1 || sampleCount > static_cast<uint32_t>(INT32_MAX)) return;
    for (float* input : self.inputs)
        if (input == nullptr) return;  // the engine reads every input
    // The binding's services give the frame its default transport and take no MIDI, as a VST 2.x
    // host without a callback does.
    const auto frames = static_cast<int32_t>(sampleCount);
    try {
        if (self.bypass.settledOn())
            self.plugin->processBlock(self.inputs.data(), self.outputs.data(), frames);
        else
            runBypassed(self, frames);
    } catch (...) {
        // The block is lost; the host must never see an exception.
    }
}

void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle handle) { delete static_cast<Instance*>(handle); }

}  // namespace lv2
}  // namespace mpc
