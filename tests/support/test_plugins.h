// Small effects for exercising the framework directly: the framework's operations need an
// mpc::Plugin, and these record what the framework tells them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "plugin.h"
#include "probe_plugin.h"
#include "vst_host.h"

namespace testfx {

class RecordingPlugin : public OpenPlugin {
public:
    void process(mpc::ProcessContext&) override {}
    void parameterChanged(int32_t index, float plain) override {
        changes.emplace_back(index, plain);
    }
    void saveExtraState(std::vector<uint8_t>& out) override {
        out.insert(out.end(), extraToSave.begin(), extraToSave.end());
    }
    void loadExtraState(const uint8_t* data, uint32_t size) override {
        loadedExtra.emplace_back(data, data + size);
    }

    int32_t addLinear(const char* id, float min, float max, float defaultValue) {
        return addParameter(probe::floatParam(id, min, max, defaultValue));
    }

    std::vector<std::pair<int32_t, float>> changes;  // parameterChanged calls
    std::vector<uint8_t> extraToSave;
    std::vector<std::vector<uint8_t>> loadedExtra;  // one entry per loadExtraState call
};

// Declares a "gain" parameter and then the five MPE role parameters, so that role indices differ
// from parameter 0, and marks the roles. For any test effect that publishes the setters.
template <typename TestPlugin>
void addMpeRoles(TestPlugin& plugin) {
    plugin.addParameter(probe::floatParam("gain", 0.0f, 1.0f, 0.5f));
    plugin.setMpeSwitch(plugin.addParameter(probe::boolParam("mpe", false)));
    plugin.setMpeZone(
        plugin.addParameter(mpc::makeChoiceParameter("zone", "Zone", {"Lower", "Upper"}, 0)));
    plugin.setMpeMemberChannels(
        plugin.addParameter(probe::intParam("members", 1.0f, 15.0f, 15.0f)));
    plugin.setMpePitchBendRange(plugin.addParameter(probe::intParam("bend", 0.0f, 96.0f, 48.0f)));
    plugin.setLockSwitchA(plugin.addParameter(probe::boolParam("lockA", false)));
}

class MpePlugin : public RecordingPlugin {
public:
    MpePlugin() { addMpeRoles(*this); }
};

// Stands in for the host on a plug-in used directly: its services, recorded as the opcodes the
// VST 2.x binding sends for them.
struct CallRecorder final : mpc::HostServices {
    std::vector<vhost::HostCall> calls;

    void attach(mpc::Plugin& plugin) { plugin.attachHost(this); }

    void automate(int32_t index, float normalized) override {
        calls.push_back({true, audioMasterAutomate, index, 0, normalized});
    }
    void updateDisplay() override { calls.push_back({true, audioMasterUpdateDisplay, 0, 0, 0.0f}); }
    void readTransport(mpc::ProcessContext&) override {
        calls.push_back({true, audioMasterGetTime, 0, 0, 0.0f});
    }
    bool sendMidi(const mpc::MidiEvent*, int32_t count) override {
        calls.push_back({true, audioMasterProcessEvents, 0, count, 0.0f});
        return true;
    }
};

}  // namespace testfx
