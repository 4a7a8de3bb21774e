// MIDI intake from effProcessEvents.
#include "plugin.h"

namespace mpc {

void Plugin::queueInputEvents(const VstEvents*) {}

}  // namespace mpc
