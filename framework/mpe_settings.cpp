// The 'MPEs' MPE zone settings exchange. The settings have no state of their own: they live in
// the parameters the effect marks by role, so programs and chunks carry them too.
#include <cmath>
#include <cstring>

#include "plugin.h"
#include "vendor_requests.h"

namespace mpc {
namespace {

// Channels 0..15; the lower zone's members are 1..n, the upper zone's 15-n..14.
constexpr int32_t kLastChannel = 15;

// The record comes from the host in native byte order but with no promise of alignment.
int32_t readField(const uint8_t* record, std::size_t offset) {
    int32_t v;
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}

void writeField(uint8_t* record, std::size_t offset, int32_t v) {
    std::memcpy(record + offset, &v, sizeof v);
}

int64_t limit(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

int32_t memberChannelLimit(int64_t n) { return static_cast<int32_t>(limit(n, 1, 15)); }
int32_t bendRangeLimit(int64_t range) { return static_cast<int32_t>(limit(range, 0, 96)); }

// An effect that marks only some roles reads 0 for the others instead of touching a cell that
// does not exist.
float rolePlain(const Plugin& plugin, int32_t index) {
    return index >= 0 && index < plugin.numParams() ? plugin.plainValue(index) : 0.0f;
}

int32_t roundedPlain(const Plugin& plugin, int32_t index) {
    return static_cast<int32_t>(std::lround(rolePlain(plugin, index)));
}

}  // namespace

MpeSettings Plugin::readMpeSettings() const {
    MpeSettings s;
    s.enabled = rolePlain(*this, mpeSwitch) >= 0.5f;
    s.upperZone = roundedPlain(*this, mpeZone) == 1;
    s.memberChannels = roundedPlain(*this, mpeMemberChannels);
    s.pitchBendRange = roundedPlain(*this, mpePitchBendRange);
    return s;
}

void Plugin::writeMpeSettings(const MpeSettings& s) {
    if (mpeSwitch == -1) return;
    automateParameter(mpeSwitch, s.enabled ? 1.0f : 0.0f);
    automateParameter(mpeZone, s.upperZone ? 1.0f : 0.0f);
    automateParameter(mpeMemberChannels, static_cast<float>(memberChannelLimit(s.memberChannels)));
    automateParameter(mpePitchBendRange, static_cast<float>(bendRangeLimit(s.pitchBendRange)));
}

void Plugin::automateParameter(int32_t index, float plain) {
    if (index < 0 || index >= numParams()) return;
    if (plainValue(index) == plain) return;
    if (!writeCell(index, params[static_cast<std::size_t>(index)].toNormalized(plain))) return;
    callHost(audioMasterAutomate, index, 0, nullptr, cellValue(index));
}

int32_t Plugin::exchangeMpeSettings(int32_t operation, void* ptr) {
    if (ptr == nullptr || mpeSwitch == -1) return 0;
    auto* record = static_cast<uint8_t*>(ptr);
    if (readField(record, kFieldSize) < kMpeRecordSize) return 0;

    if (operation == kMpeGet) {
        const MpeSettings s = readMpeSettings();
        const int32_t n = memberChannelLimit(s.memberChannels);
        std::memset(record + kFieldAnswer, 0, kMpeRecordSize - kFieldAnswer);
        writeField(record, kFieldAnswer, 1);
        writeField(record, kFieldEnabled, s.enabled ? 1 : 0);
        writeField(record, kFieldZone, s.upperZone ? 1 : 0);
        writeField(record, kFieldFirstChannel, s.upperZone ? kLastChannel - n : 1);
        writeField(record, kFieldLastChannel, s.upperZone ? kLastChannel - 1 : n);
        writeField(record, kFieldBendRange, s.pitchBendRange);
        return 1;
    }
    if (operation == kMpeSet) {
        MpeSettings s;
        s.enabled = readField(record, kFieldEnabled) != 0;
        s.upperZone = readField(record, kFieldZone) == 1;
        // 64-bit arithmetic: 15 - INT32_MIN must not overflow before the limit.
        const int64_t n = s.upperZone ? kLastChannel - int64_t{readField(record, kFieldFirstChannel)}
                                      : int64_t{readField(record, kFieldLastChannel)};
        s.memberChannels = memberChannelLimit(n);
        s.pitchBendRange = bendRangeLimit(readField(record, kFieldBendRange));
        writeMpeSettings(s);
        automateParameter(lockSwitchA, s.enabled ? 1.0f : 0.0f);
        return 1;
    }
    return 0;
}

}  // namespace mpc
