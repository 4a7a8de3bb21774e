// The LV2 binary's one exported symbol: the stereo and the mono edition, which share their state.
#include <iterator>

#include "../framework/lv2/lv2_binding.h"
#include "velmorax_lv2.h"
#include "velmorax_mono.h"

namespace {
mpc::Plugin* makeVelmorax() { return new Velmorax(); }
mpc::Plugin* makeVelmoraxMono() { return new VelmoraxMono(); }
constexpr mpc::lv2::Edition kEditions[] = {
    mpc::lv2::editionOf(kVelmoraxUri, makeVelmorax, kVelmoraxUri),
    mpc::lv2::editionOf(kVelmoraxMonoUri, makeVelmoraxMono, kVelmoraxUri),
};
}  // namespace

extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(
    uint32_t index) {
    return index < std::size(kEditions) ? &kEditions[index].descriptor : nullptr;
}
