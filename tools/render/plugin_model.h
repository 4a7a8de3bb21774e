// A loaded plug-in instance and what it tells about itself: parameters and programs, from its
// JSON descriptor when it offers one, else from the standard VST 2.x name opcodes.
#pragma once

#include <string>
#include <vector>

#include "vst_host.h"

namespace render {

struct ParamInfo {
    int index = 0;
    std::string id;  // the descriptor's id; without a descriptor, the plug-in's parameter name
    std::string name;
    std::string unit;
    bool described = false;  // kind, range and default below come from the descriptor
    std::string kind;        // "float", "int", "bool" or "choice"
    double min = 0.0;
    double max = 1.0;
    double defaultValue = 0.0;
    std::vector<std::string> choices;
};

struct ProgramInfo {
    std::string name;
    std::vector<double> values;  // plain values, one per parameter; empty without a descriptor
};

struct PluginModel {
    std::string name;
    std::string vendor;
    bool described = false;
    std::vector<ParamInfo> params;
    std::vector<ProgramInfo> programs;
};

// Loads the library, opens one instance as a host does (VSTPluginMain, effOpen) and reads its
// model. Throws RenderError when the file does not load or is not a VST 2.x effect.
class LoadedPlugin {
public:
    explicit LoadedPlugin(const std::string& path);
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    const std::string& path() const { return path_; }
    vhost::Instance& instance() { return instance_; }
    AEffect& effect() { return *instance_.effect(); }
    const PluginModel& model() const { return model_; }

private:
    std::string path_;
    vhost::Library library_;  // declared before the instance: closed after it
    vhost::Instance instance_;
    PluginModel model_;
};

// One text the plug-in writes into a host buffer (names, units, display texts).
std::string dispatchText(vhost::Instance& instance, int32_t opcode, int32_t index = 0);

}  // namespace render
