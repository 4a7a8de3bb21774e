// Velmorax with one input and one output, for mono tracks: the engine's single-channel path, in
// which the voices and the dry term both take the one input, so a mono signal plays the voices
// at the level a stereo pair carrying it twice would. Only the LV2 binary offers it; the VST 2.x
// edition's record is fixed at two channels.
#pragma once

#include "velmorax.h"

class VelmoraxMono : public Velmorax {
public:
    VelmoraxMono() {
        setName("Velmorax Mono");
        setNumInputs(1);
        setNumOutputs(1);
    }
};
