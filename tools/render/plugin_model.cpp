#include "plugin_model.h"

#include <dlfcn.h>

#include <cstring>

#include "../../framework/vst2/vendor_requests.h"
#include "json_value.h"
#include "plugin_file.h"
#include "render_error.h"

namespace render {

namespace {

ParamInfo paramFromJson(const JsonValue& p, int index) {
    ParamInfo info;
    info.index = index;
    info.id = p["id"].text;
    info.name = p["name"].text;
    info.unit = p["unit"].text;
    info.described = true;
    info.kind = p["kind"].text;
    info.min = p["min"].number;
    info.max = p["max"].number;
    info.defaultValue = p["default"].number;
    for (const JsonValue& label : p["choices"].items) info.choices.push_back(label.text);
    return info;
}

// True when the plug-in answered the descriptor request with text we could read.
bool readDescriptor(vhost::Instance& instance, PluginModel& model) {
    char* text = nullptr;
    const intptr_t length = instance.dispatch(effVendorSpecific, mpc::kDescriptorRequest,
                                              mpc::kSelectorDescriptor, &text);
    if (length <= 0 || text == nullptr) return false;
    JsonValue doc;
    try {
        doc = parseJson(std::string(text, static_cast<size_t>(length)));
    } catch (const std::runtime_error&) {
        return false;  // not our kind of answer: fall back to the standard opcodes
    }
    const JsonValue& params = doc["params"];
    if (params.type != JsonValue::Type::Array ||
        static_cast<int32_t>(params.items.size()) != instance.effect()->numParams)
        return false;
    model.described = true;
    model.name = doc["name"].text;
    model.vendor = doc["vendor"].text;
    for (size_t i = 0; i < params.items.size(); ++i)
        model.params.push_back(paramFromJson(params.items[i], static_cast<int>(i)));
    for (const JsonValue& p : doc["programs"].items) {
        ProgramInfo program{p["name"].text, {}};
        for (const JsonValue& v : p["values"].items) program.values.push_back(v.number);
        model.programs.push_back(program);
    }
    return true;
}

void readStandardNames(vhost::Instance& instance, PluginModel& model) {
    model.name = dispatchText(instance, effGetEffectName);
    model.vendor = dispatchText(instance, effGetVendorString);
    const AEffect& effect = *instance.effect();
    for (int32_t i = 0; i < effect.numParams; ++i) {
        ParamInfo info;
        info.index = i;
        info.name = dispatchText(instance, effGetParamName, i);
        info.id = info.name;
        info.unit = dispatchText(instance, effGetParamLabel, i);
        model.params.push_back(info);
    }
    for (int32_t i = 0; i < effect.numPrograms; ++i)
        model.programs.push_back({dispatchText(instance, effGetProgramNameIndexed, i), {}});
}

}  // namespace

std::string dispatchText(vhost::Instance& instance, int32_t opcode, int32_t index) {
    // The interface passes no buffer size and plug-ins write past the nominal limits.
    char buffer[512] = {};
    instance.dispatch(opcode, index, 0, buffer);
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

namespace {
// Plug-ins that link their C++ runtime statically (ours does) keep allocations in the runtime's
// globals; unloading the library before the tool exits would make them look lost to leak
// checkers, and a one-shot tool gains nothing from unloading. Pinned before the Library opens
// it, once the file is known to be one this process can load.
std::string pinned(const std::string& path) {
    checkPluginFile(path);
    const std::string loadable = loadablePath(path);
    dlopen(loadable.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    return loadable;
}
}  // namespace

LoadedPlugin::LoadedPlugin(const std::string& path) : path_(path), library_(pinned(path)) {
    if (!library_.ok()) throw RenderError("cannot load plug-in: " + library_.error());
    instance_.recordCalls = false;  // a long render would otherwise keep every host call
    if (!instance_.open(library_.entry()))
        throw RenderError("plug-in " + path + " did not return a VST 2.x effect record");
    const AEffect& effect = *instance_.effect();
    if (effect.numInputs < 1 || effect.numOutputs < 1)
        throw RenderError("plug-in " + path + " has " + std::to_string(effect.numInputs) +
                          " inputs and " + std::to_string(effect.numOutputs) +
                          " outputs: not an audio effect");
    if (effect.processReplacing == nullptr || (effect.flags & effFlagsCanReplacing) == 0)
        throw RenderError("plug-in " + path + " offers no processReplacing");
    instance_.dispatch(effOpen);
    if (!readDescriptor(instance_, model_)) readStandardNames(instance_, model_);
}

}  // namespace render
