// The 'MPEs' request: the MPE zone settings read from and written into the host's record.
#include <cstring>

#include "vendor_requests.h"
#include "vst2_binding.h"

namespace mpc {
namespace vst2 {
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

}  // namespace

int32_t exchangeMpeSettings(Plugin& plugin, int32_t operation, void* ptr) {
    if (ptr == nullptr || plugin.mpeSwitch() == -1) return 0;
    auto* record = static_cast<uint8_t*>(ptr);
    if (readField(record, kFieldSize) < kMpeRecordSize) return 0;

    if (operation == kMpeGet) {
        const MpeSettings s = plugin.readMpeSettings();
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
        const int64_t n = s.upperZone
                              ? kLastChannel - int64_t{readField(record, kFieldFirstChannel)}
                              : int64_t{readField(record, kFieldLastChannel)};
        s.memberChannels = memberChannelLimit(n);
        s.pitchBendRange = bendRangeLimit(readField(record, kFieldBendRange));
        plugin.writeMpeSettings(s);
        plugin.automateParameter(plugin.lockSwitchA(), s.enabled ? 1.0f : 0.0f);
        return 1;
    }
    return 0;
}

}  // namespace vst2
}  // namespace mpc
