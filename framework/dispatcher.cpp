// The effect record's dispatcher and parameter entries.
#include "host_binding.h"

namespace mpc {

void copyString(char*, const char*, std::size_t) {}

intptr_t vstDispatcher(AEffect*, int32_t, int32_t, intptr_t, void*, float) { return 0; }
void vstSetParameter(AEffect*, int32_t, float) {}
float vstGetParameter(AEffect*, int32_t) { return 0.0f; }

}  // namespace mpc
