// Factory programs: declaration, selection and names.
#include "plugin.h"

#include <algorithm>

namespace mpc {

void Plugin::addProgram(const char* programName, const ParamSetting* settings, int32_t count) {
    Program program;
    program.name = programName;
    program.values.reserve(params_.size());
    for (const Parameter& p : params_) program.values.push_back(p.defaultValue);
    for (int32_t k = 0; k < count; ++k) {
        const ParamSetting& s = settings[k];
        // A setting for a parameter that does not exist yet has no entry to write.
        if (s.index >= 0 && s.index < static_cast<int32_t>(program.values.size()))
            program.values[static_cast<std::size_t>(s.index)] = s.value;
    }
    programs_.push_back(std::move(program));
}

void Plugin::selectProgram(int32_t index) {
    if (index < 0 || index >= numPrograms()) return;
    currentProgram_ = index;
    const uint8_t mask = programLockMask();
    const std::vector<float>& values = programs_[static_cast<std::size_t>(index)].values;
    const int32_t count = std::min(numParams(), static_cast<int32_t>(values.size()));
    for (int32_t k = 0; k < count; ++k) {
        if (isLocked(k, mask)) continue;
        const float before = cellValue(k);
        writeCell(k, param(k).toNormalized(values[static_cast<std::size_t>(k)]));
        const float after = cellValue(k);
        // Only real changes reach the host's automation lane.
        if (after != before) host_->automate(k, after);
    }
    // After the last cell write, so the block that resets sees every new value.
    requestReset();
    host_->updateDisplay();
}

std::string Plugin::currentProgramName() const {
    if (programs_.empty()) return "Default";
    if (currentProgram_ < 0 || currentProgram_ >= numPrograms()) return std::string();
    return programs_[static_cast<std::size_t>(currentProgram_)].name;
}

bool Plugin::programName(int32_t index, std::string& out) const {
    if (index < 0) return false;
    if (programs_.empty()) {
        // The host still sees one program, so it gets a name.
        if (index != 0) return false;
        out = "Default";
        return true;
    }
    if (index >= numPrograms()) return false;
    out = programs_[static_cast<std::size_t>(index)].name;
    return true;
}

// Bit 0 while lock switch A is on, bit 1 while lock switch B is on; nothing is locked in an
// effect without MPE.
uint8_t Plugin::programLockMask() const {
    if (mpeSwitch_ == -1) return 0;
    const auto isOn = [this](int32_t sw) {
        return sw >= 0 && sw < numParams() && plainValue(sw) >= 0.5f;
    };
    uint8_t mask = 0;
    if (isOn(lockSwitchA_)) mask |= 1u;
    if (isOn(lockSwitchB_)) mask |= 2u;
    return mask;
}

bool Plugin::isLocked(int32_t index, uint8_t mask) const {
    return mask != 0 && index >= 0 && static_cast<std::size_t>(index) < lockMasks_.size() &&
           (lockMasks_[static_cast<std::size_t>(index)] & mask) != 0;
}

}  // namespace mpc
