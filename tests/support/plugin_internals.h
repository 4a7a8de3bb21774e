// The framework's private state, opened to the framework's own tests: they set up and observe
// the flags, the queues, the program and the descriptors the way only the framework may.
#pragma once

#include <atomic>
#include <string>

#include "plugin.h"

namespace mpc {

struct PluginInternals {
    static std::atomic<bool>& prepared(Plugin& plugin) { return plugin.prepared; }
    static std::atomic<bool>& resetPending(Plugin& plugin) { return plugin.resetPending; }
    static const std::string& descriptorText(const Plugin& plugin) { return plugin.descriptorText; }
    static int32_t& currentProgram(Plugin& plugin) { return plugin.currentProgram_; }
    // Raw records, past the intake's rules.
    static MidiEvent* inputEvents(Plugin& plugin) { return plugin.inputEvents_; }
    static int32_t& inputEventCount(Plugin& plugin) { return plugin.inputEventCount_; }
    static std::vector<Parameter>& params(Plugin& plugin) { return plugin.params_; }
    static std::size_t cellCount(const Plugin& plugin) { return plugin.paramValues_.size(); }
};

}  // namespace mpc
