// The LV2 port layout of a plug-in: its audio inputs, its audio outputs, one control input for
// each parameter that has a port, in parameter order, and last the enable switch that hosts
// bypass through. The binding and the bundle's description both use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin.h"

namespace mpc {
namespace lv2 {

// A parameter the host may not automate is a reserved slot: it keeps its cell and its record in
// the state chunk, but gets no port, since hosts that list every control port (ecasound takes
// their values in port order) would show it as a dead control.
inline bool hasControlPort(const Parameter& p) { return p.automatable; }

constexpr const char* kEnabledSymbol = "enabled";

class PortLayout {
public:
    PortLayout() = default;
    explicit PortLayout(const Plugin& plugin)
        : inputs_(static_cast<uint32_t>(plugin.numInputs())),
          outputs_(static_cast<uint32_t>(plugin.numOutputs())) {
        for (int32_t i = 0; i < plugin.numParams(); ++i)
            if (hasControlPort(plugin.param(i))) controlParameters_.push_back(i);
    }

    uint32_t audioInput(int32_t channel) const { return static_cast<uint32_t>(channel); }
    uint32_t audioOutput(int32_t channel) const { return inputs_ + static_cast<uint32_t>(channel); }
    uint32_t control(size_t k) const { return inputs_ + outputs_ + static_cast<uint32_t>(k); }
    uint32_t enabled() const { return control(controlParameters_.size()); }
    uint32_t count() const { return enabled() + 1; }

    // The parameter behind each control port, in port order.
    const std::vector<int32_t>& controlParameters() const { return controlParameters_; }

private:
    uint32_t inputs_ = 0;
    uint32_t outputs_ = 0;
    std::vector<int32_t> controlParameters_;
};

// The state property that holds the chunk: a plug-in URI with a fragment of its own. Editions
// whose states are interchangeable share it.
inline std::string chunkKey(const char* stateUri) { return std::string(stateUri) + "#chunk"; }

}  // namespace lv2
}  // namespace mpc
