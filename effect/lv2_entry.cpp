// The LV2 binary's one exported symbol.
#include "../framework/lv2/lv2_binding.h"
#include "velmorax.h"
#include "velmorax_lv2.h"

namespace {
mpc::Plugin* makeVelmorax() { return new Velmorax(); }
constexpr LV2_Descriptor kDescriptor = mpc::lv2::descriptorFor<makeVelmorax>(kVelmoraxUri);
}  // namespace

extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(
    uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
