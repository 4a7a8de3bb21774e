// The two built editions of the plug-in as the benchmarks drive them: the VST 2.x library through
// processReplacing and the LV2 bundle's binary through run, each loaded as a host loads it and
// set up alike (44100 Hz, all four voices at full level, switched on).
#pragma once

#include <cstdint>
#include <memory>

#include "lv2_host.h"
#include "velmorax.h"
#include "vst_host.h"

namespace bench {

class Edition {
public:
    virtual ~Edition() = default;
    // Stereo, out of place; frames at most the block size the edition was started with.
    virtual void process(float* const in[2], float* const out[2], int32_t frames) = 0;
};

// Null when the built file does not load; name is "vst" or "lv2".
std::unique_ptr<Edition> openEdition(const char* name, double sampleRate, int32_t blockSize);

}  // namespace bench
