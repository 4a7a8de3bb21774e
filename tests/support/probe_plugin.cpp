/*
 * Records each lifecycle call into plain vectors and flags that a test reads afterwards, and fails
 * on demand through the throw flags. openProbe passes the test's setup through a thread-local
 * pointer to makeProbe, because the factory given to createInstance takes no arguments.
 */
#include "probe_plugin.h"

#include <algorithm>
#include <stdexcept>

#include "vst2_binding.h"

namespace probe {

void ProbePlugin::prepare(double sampleRate, int32_t maxBlockSize) {
    slots.push_back("prepare");
    prepares.push_back({sampleRate, maxBlockSize});
    if (onPrepare) onPrepare(*this);
    // The call is already recorded and the hook has run, so a test can still count a prepare that
    // fails.
    if (throwInPrepare) throw std::runtime_error("prepare failed");
}

void ProbePlugin::reset() { slots.push_back("reset"); }

void ProbePlugin::process(mpc::ProcessContext& c) {
    slots.push_back("process");
    fpControlInProcess = mpc::readFpControl();
    // Measured here because the flush mode belongs to the thread at this moment; after process
    // returns it may differ.
    denormalFlushedInProcess = denormalsFlush();
    context = c;
    events.assign(c.events, c.events + c.numEvents);
    outputsSeen.clear();
    for (int32_t ch = 0; ch < c.numOutputs; ++ch) {
        const float* buffer = c.outputs[ch];
        // A null channel still gets an empty entry, so an index into outputsSeen stays the channel
        // number.
        if (buffer == nullptr)
            outputsSeen.emplace_back();
        else
            outputsSeen.emplace_back(buffer, buffer + c.numFrames);
    }
    if (throwInProcess) throw std::runtime_error("process failed");
    // Runs after the snapshot, so outputsSeen holds what was in the buffers before the hook writes
    // to them.
    if (onProcess) onProcess(*this, c);
}

void ProbePlugin::parameterChanged(int32_t index, float plain) {
    changes.emplace_back(index, plain);
}

bool ProbePlugin::formatParameterValue(int32_t, std::string&, float) {
    if (throwInFormat) throw std::bad_alloc();
    return false;
}

int32_t ProbePlugin::count(const char* slot) const {
    return static_cast<int32_t>(std::count(slots.begin(), slots.end(), slot));
}

// The framework's builders, named by their id, with the default two decimals.
mpc::Parameter floatParam(const char* id, float min, float max, float defaultValue) {
    return mpc::makeFloatParameter(id, id, "", min, max, defaultValue, 2);
}

mpc::Parameter intParam(const char* id, float min, float max, float defaultValue) {
    mpc::Parameter p = floatParam(id, min, max, defaultValue);
    p.kind = mpc::ParamKind::Int;
    return p;
}

mpc::Parameter boolParam(const char* id, bool defaultOn) {
    return mpc::makeBoolParameter(id, id, defaultOn);
}

namespace {

// openProbe hands its setup to the factory, which runs inside createInstance on this thread.
thread_local const std::function<void(ProbePlugin&)>* pendingSetup = nullptr;

mpc::Plugin* makeProbe() {
    auto* plugin = new ProbePlugin;
    // The default nullptr setup arrives as an empty std::function, and calling that would throw,
    // hence the second test.
    if (pendingSetup != nullptr && *pendingSetup) (*pendingSetup)(*plugin);
    return plugin;
}

AEffect* probeMain(audioMasterCallback host) { return mpc::vst2::createInstance(host, makeProbe); }

}  // namespace

ProbePlugin& openProbe(vhost::Instance& inst, const std::function<void(ProbePlugin&)>& setup,
                       bool withCallback) {
    pendingSetup = &setup;
    const bool opened = inst.open(probeMain, withCallback);
    // setup belongs to the caller, so the pointer must not outlast this call.
    pendingSetup = nullptr;
    if (!opened) throw std::runtime_error("probe effect did not open");
    return *static_cast<ProbePlugin*>(inst.effect()->object);
}

bool denormalsFlush() {
    // volatile keeps the compiler from folding the arithmetic away at build time.
    volatile float tiny = 1.0e-39f;  // below FLT_MIN: a denormal
    volatile float one = 1.0f;
    const float product = tiny * one;
    return product == 0.0f;
}

}  // namespace probe
