// Factory programs: declaration, selection and names.
#include "plugin.h"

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
void Plugin::selectProgram(int32_t) {}
std::string Plugin::currentProgramName() const { return std::string(); }
bool Plugin::programName(int32_t, std::string&) const { return false; }
uint8_t Plugin::programLockMask() const { return 0; }
bool Plugin::isLocked(int32_t, uint8_t) const { return false; }

}  // namespace mpc
