// A white-box effect for the host boundary: opened through mpc::vst2::createInstance with our
// host's recording callback, it records what the dispatcher and the frame make of its slots.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fp_control.h"
#include "open_plugin.h"
#include "vst_host.h"

namespace probe {

struct PrepareCall {
    double sampleRate;
    int32_t maxBlockSize;
};

class ProbePlugin : public testfx::OpenPlugin {
public:
    void prepare(double sampleRate, int32_t maxBlockSize) override;
    void reset() override;
    void process(mpc::ProcessContext& context) override;
    float outputScale() override { return scale; }
    void parameterChanged(int32_t index, float plain) override;
    bool formatParameterValue(int32_t index, std::string& text, float plain) override;

    // Behaviour, set by the test.
    float scale = 1.0f;
    bool throwInPrepare = false;
    bool throwInProcess = false;
    bool throwInFormat = false;
    std::function<void(ProbePlugin&)> onPrepare;
    std::function<void(ProbePlugin&, mpc::ProcessContext&)> onProcess;

    // What happened, in order: "prepare", "reset", "process".
    std::vector<std::string> slots;
    std::vector<PrepareCall> prepares;
    std::vector<std::pair<int32_t, float>> changes;
    mpc::ProcessContext context;                  // copy of the last block's record
    std::vector<mpc::MidiEvent> events;           // the last block's events as process saw them
    std::vector<std::vector<float>> outputsSeen;  // output channels as process found them
    mpc::FpControlWord fpControlInProcess = 0;
    bool denormalFlushedInProcess = false;

    int32_t count(const char* slot) const;
};

// Parameter descriptors of each kind.
mpc::Parameter floatParam(const char* id, float min, float max, float defaultValue);
mpc::Parameter intParam(const char* id, float min, float max, float defaultValue);
mpc::Parameter boolParam(const char* id, bool defaultOn);

// Opens inst on a new ProbePlugin. setup runs before the effect record is filled, as an effect's
// constructor would, so the record's counts include what it declares.
ProbePlugin& openProbe(vhost::Instance& inst,
                       const std::function<void(ProbePlugin&)>& setup = nullptr,
                       bool withCallback = true);

// True when a denormal operand or result is flushed to zero in the current FP mode.
bool denormalsFlush();

}  // namespace probe
