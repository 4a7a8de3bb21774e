// What the plug-in asks of its host, in no particular format: the binding that owns an instance
// supplies these, so the framework never learns which plug-in interface it runs under.
#pragma once

#include <cstdint>

#include "midi_event.h"
#include "process_context.h"

namespace mpc {

class HostServices {
public:
    virtual ~HostServices() = default;
    // A cell the plug-in moved itself (program selection, MPE settings), with its new normalised
    // value. Dispatcher thread.
    virtual void automate(int32_t index, float normalized) = 0;
    // Names and values changed all at once (program selection). Dispatcher thread.
    virtual void updateDisplay() = 0;
    // Fills the context's transport fields, or leaves their defaults when the host has none.
    // Audio thread: no allocation, no lock.
    virtual void readTransport(ProcessContext& context) = 0;
    // Hands the block's output events to the host; false when there is nobody to take them, and
    // they stay queued. Audio thread: no allocation, no lock.
    virtual bool sendMidi(const MidiEvent* events, int32_t count) = 0;
};

// The services of no host at all: nobody is told, the transport keeps its defaults, no MIDI
// leaves. An instance starts with these until a binding attaches its own.
HostServices& detachedHost();

}  // namespace mpc
