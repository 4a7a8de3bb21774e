// The 'MPcs' descriptor JSON and bulk value exchange.
#include "plugin.h"

namespace mpc {

intptr_t Plugin::extendedRequest(int32_t, void*) { return 0; }
void Plugin::writeDescriptor() {}

}  // namespace mpc
