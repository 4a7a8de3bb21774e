// The MPE zone settings. They have no state of their own: they live in the parameters the effect
// marks by role, so programs and chunks carry them too.
#include <cmath>

#include "plugin.h"

namespace mpc {
namespace {

int64_t limit(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// An effect that marks only some roles reads 0 for the others instead of touching a cell that
// does not exist.
float rolePlain(const Plugin& plugin, int32_t index) {
    return index >= 0 && index < plugin.numParams() ? plugin.plainValue(index) : 0.0f;
}

int32_t roundedPlain(const Plugin& plugin, int32_t index) {
    return static_cast<int32_t>(std::lround(rolePlain(plugin, index)));
}

}  // namespace

int32_t memberChannelLimit(int64_t n) { return static_cast<int32_t>(limit(n, 1, 15)); }
int32_t bendRangeLimit(int64_t range) { return static_cast<int32_t>(limit(range, 0, 96)); }

MpeSettings Plugin::readMpeSettings() const {
    MpeSettings s;
    s.enabled = rolePlain(*this, mpeSwitch_) >= 0.5f;
    s.upperZone = roundedPlain(*this, mpeZone_) == 1;
    s.memberChannels = roundedPlain(*this, mpeMemberChannels_);
    s.pitchBendRange = roundedPlain(*this, mpePitchBendRange_);
    return s;
}

void Plugin::writeMpeSettings(const MpeSettings& s) {
    if (mpeSwitch_ == -1) return;
    automateParameter(mpeSwitch_, s.enabled ? 1.0f : 0.0f);
    automateParameter(mpeZone_, s.upperZone ? 1.0f : 0.0f);
    automateParameter(mpeMemberChannels_, static_cast<float>(memberChannelLimit(s.memberChannels)));
    automateParameter(mpePitchBendRange_, static_cast<float>(bendRangeLimit(s.pitchBendRange)));
}

void Plugin::automateParameter(int32_t index, float plain) {
    if (index < 0 || index >= numParams()) return;
    if (plainValue(index) == plain) return;
    if (!writeCell(index, param(index).toNormalized(plain))) return;
    host_->automate(index, cellValue(index));
}

}  // namespace mpc
