// The LV2 editions beside the VST 2.x edition: the built bundle's binary through our LV2 host,
// with its ports, found by symbol, connected to buffers the tests set, and the engine's own
// parameter table for what a VST 2.x host would write for the same plain value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lv2_host.h"
#include "reliability_support.h"
#include "velmorax.h"
#include "velmorax_lv2.h"

namespace twin {

using rely::Stereo;

constexpr const char* kUri = kVelmoraxUri;
constexpr const char* kMonoUri = kVelmoraxMonoUri;

// The parameter table and programs the binaries were built from.
const Velmorax& table();
// What setParameter takes for this plain value of parameter index.
float normalizedOf(int32_t index, float plain);
// The chunk a new VST 2.x instance gives after selecting the program: its preset's state.
using rely::programChunk;
// Whether the LV2 editions have a control port for the parameter (the unused ones have none).
bool hasPort(int32_t index);

// The bundle's binary, loaded on first use and kept for the process.
const lhost::Bundle& bundle();
// The port with this symbol in the edition, or -1.
int32_t portOf(const char* uri, const std::string& symbol);

// One instance of an LV2 edition with every control port connected to `controls` (indexed by
// parameter; those without a port are never read), which start at the parameters' defaults, and
// the enable switch to `enabled`, on.
class Lv2Plugin {
public:
    explicit Lv2Plugin(double sampleRate, bool withUridMap = true, const char* uri = kUri);
    bool ok() const { return instance.isOpen(); }
    // 2 for the stereo edition, 1 for the mono one.
    int32_t channels() const { return channels_; }

    // The preset of program p as real hosts apply it: its state, then its port values, with no
    // run between.
    LV2_State_Status applyPreset(int32_t program, const std::vector<uint8_t>& chunk);
    // A saved state and the port values saved with it, in parameter order.
    LV2_State_Status restoreWithPorts(const std::vector<uint8_t>& chunk, const float* values);
    std::vector<uint8_t> savedChunk();
    LV2_State_Status restoreChunk(const std::vector<uint8_t>& chunk);

    // Frames [pos, pos + frames) of input into output; in place processes a copy of the input in
    // the output buffers. The mono edition takes the left channel and writes only the left.
    void processSlice(const Stereo& input, Stereo& output, size_t pos, uint32_t frames,
                      bool inPlace);
    Stereo render(const Stereo& input, const std::vector<int32_t>& blocks, bool inPlace);

    // The control port with this symbol (the parameter's id).
    float& control(const std::string& symbol);

    float controls[Velmorax::kNumParams];
    float enabled = 1.0f;
    lhost::Instance instance;

private:
    int32_t channels_ = 0;
    uint32_t inputPorts_[2] = {};
    uint32_t outputPorts_[2] = {};
};

// Both editions render input in blocks of 512 into separate buffers: the first sample whose bits
// differ, -1 when none does.
long firstDifference(vhost::Instance& vst, Lv2Plugin& lv2, const Stereo& input);

}  // namespace twin
