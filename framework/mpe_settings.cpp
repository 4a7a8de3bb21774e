// The 'MPEs' MPE zone settings exchange.
#include "plugin.h"

namespace mpc {

int32_t Plugin::exchangeMpeSettings(int32_t, void*) { return 0; }
MpeSettings Plugin::readMpeSettings() const { return MpeSettings(); }
void Plugin::writeMpeSettings(const MpeSettings&) {}
void Plugin::automateParameter(int32_t, float) {}

}  // namespace mpc
