// The library's one exported symbol.
#include "../framework/vst2/vst2_binding.h"
#include "velmorax.h"

// C linkage keeps the name unmangled, so that the host can look it up.
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
    return mpc::vst2::createInstance(host, []() -> mpc::Plugin* { return new Velmorax(); });
}
