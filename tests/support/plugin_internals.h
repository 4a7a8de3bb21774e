// The framework's private state, opened to the framework's own tests: they set up and observe
// the prepared and reset flags and the descriptor text the way only the bindings may.
#pragma once

#include <atomic>
#include <string>

#include "plugin.h"

namespace mpc {

struct PluginInternals {
    static bool& prepared(Plugin& plugin) { return plugin.prepared; }
    static std::atomic<bool>& resetPending(Plugin& plugin) { return plugin.resetPending; }
    static const std::string& descriptorText(const Plugin& plugin) { return plugin.descriptorText; }
};

}  // namespace mpc
