// The block-processing frame around the engine's process slot.
#include "host_binding.h"

namespace mpc {

void Plugin::processBlock(float**, float**, int32_t) {}
void vstProcessReplacing(AEffect*, float**, float**, int32_t) {}

}  // namespace mpc
