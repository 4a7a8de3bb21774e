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

class RecordingPlugin : public mpc::Plugin {
public:
    void process(mpc::ProcessContext&) override {}
    void parameterChanged(int32_t index, float plain) override { changes.emplace_back(index, plain); }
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
// from parameter 0, and marks the roles.
inline void addMpeRoles(mpc::Plugin& plugin) {
    plugin.addParameter(probe::floatParam("gain", 0.0f, 1.0f, 0.5f));
    plugin.mpeSwitch = plugin.addParameter(probe::boolParam("mpe", false));
    plugin.mpeZone = plugin.addParameter(mpc::makeChoiceParameter("zone", "Zone", {"Lower", "Upper"}, 0));
    plugin.mpeMemberChannels = plugin.addParameter(probe::intParam("members", 1.0f, 15.0f, 15.0f));
    plugin.mpePitchBendRange = plugin.addParameter(probe::intParam("bend", 0.0f, 96.0f, 48.0f));
    plugin.lockSwitchA = plugin.addParameter(probe::boolParam("lockA", false));
}

class MpePlugin : public RecordingPlugin {
public:
    MpePlugin() { addMpeRoles(*this); }
};

// Stands in for the host on a plug-in used directly: a zeroed effect record and a callback that
// records every call, found again through the record's user field.
struct CallRecorder {
    AEffect record{};
    std::vector<vhost::HostCall> calls;

    void attach(mpc::Plugin& plugin) {
        record.user = this;
        plugin.effect = &record;
        plugin.audioMaster = &callback;
    }
    static intptr_t callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void*,
                             float opt) {
        static_cast<CallRecorder*>(effect->user)->calls.push_back({true, opcode, index, value, opt});
        return 0;
    }
};

}  // namespace testfx
