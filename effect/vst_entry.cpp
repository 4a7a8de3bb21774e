// The library's one exported symbol.
#include "../framework/host_binding.h"
#include "velmorax.h"

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
    return mpc::createInstance(host, []() -> mpc::Plugin* { return new Velmorax(); });
}
