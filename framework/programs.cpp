// Factory programs: declaration, selection and names.
#include "plugin.h"

#include <algorithm>

namespace mpc {

void Plugin::addProgram(const char* programName, const ParamSetting* settings, int32_t count) {
    Program program;
    program.name = programName;
    program.values.reserve(params.size());
    for (const Parameter& p : params) program.values.push_back(p.defaultValue);
    for (int32_t k = 0; k < count; ++k) {
        const ParamSetting& s = settings[k];
        // A setting for a parameter that does not exist yet has no entry to write.
        if (s.index >= 0 && s.index < static_cast<int32_t>(program.values.size()))
            program.values[static_cast<std::size_t>(s.index)] = s.value;
    }
    programs.push_back(std::move(program));
}

void Plugin::selectProgram(int32_t index) {
    if (index < 0 || index >= numPrograms()) return;
    currentProgram = index;
    const uint8_t mask = programLockMask();
    const std::vector<float>& values = programs[static_cast<std::size_t>(index)].values;
    const int32_t count = std::min(numParams(), static_cast<int32_t>(values.size()));
    for (int32_t k = 0; k < count; ++k) {
        if (isLocked(k, mask)) continue;
        const float before = cellValue(k);
        const Parameter& p = params[static_cast<std::size_t>(k)];
        writeCell(k, p.toNormalized(values[static_cast<std::size_t>(k)]));
        const float after = cellValue(k);
        // Only real changes reach the host's automation lane.
        if (after != before) callHost(audioMasterAutomate, k, 0, nullptr, after);
    }
    // After the last cell write, so the block that resets sees every new value.
    resetPending.store(true, std::memory_order_release);
    callHost(audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
}

std::string Plugin::currentProgramName() const {
    if (programs.empty()) return "Default";
    if (currentProgram < 0 || currentProgram >= numPrograms()) return std::string();
    return programs[static_cast<std::size_t>(currentProgram)].name;
}

bool Plugin::programName(int32_t index, std::string& out) const {
    if (index < 0) return false;
    if (programs.empty()) {
        // The host still sees one program, so it gets a name.
        if (index != 0) return false;
        out = "Default";
        return true;
    }
    if (index >= numPrograms()) return false;
    out = programs[static_cast<std::size_t>(index)].name;
    return true;
}

// Bit 0 while lock switch A is on, bit 1 while lock switch B is on; nothing is locked in an
// effect without MPE.
uint8_t Plugin::programLockMask() const {
    if (mpeSwitch == -1) return 0;
    const auto isOn = [this](int32_t sw) {
        return sw >= 0 && sw < numParams() && plainValue(sw) >= 0.5f;
    };
    uint8_t mask = 0;
    if (isOn(lockSwitchA)) mask |= 1u;
    if (isOn(lockSwitchB)) mask |= 2u;
    return mask;
}

bool Plugin::isLocked(int32_t index, uint8_t mask) const {
    return mask != 0 && index >= 0 && static_cast<std::size_t>(index) < lockMasks.size() &&
           (lockMasks[static_cast<std::size_t>(index)] & mask) != 0;
}

}  // namespace mpc
