// MIDI intake from effProcessEvents: the host's short MIDI events are handed, in order, to the
// plug-in's input queue. Runs on the audio thread: no allocation, no lock.
#include "vst2_binding.h"

namespace mpc {
namespace vst2 {

void queueInputEvents(Plugin& plugin, const VstEvents* events) {
    if (events == nullptr || events->numEvents < 1) return;
    // The host's array is numEvents long although the record declares two entries; index it
    // through a plain pointer rather than the declared array.
    const VstEvent* const* list = events->events;
    for (int32_t i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = list[i];
        if (event == nullptr || event->type != kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        // A full queue drops the rest of this call.
        if (!plugin.queueInputEvent(midi->deltaFrames, static_cast<uint8_t>(midi->midiData[0]),
                                    static_cast<uint8_t>(midi->midiData[1]),
                                    static_cast<uint8_t>(midi->midiData[2])))
            return;
    }
}

}  // namespace vst2
}  // namespace mpc
