// Instance creation and teardown: the version handshake, the effect object, its binding instance
// and its effect record.
#include <cstdlib>
#include <new>

#include "vst2_binding.h"

namespace mpc {
namespace vst2 {
namespace {

void fillRecord(AEffect& record, Plugin& plugin) {
    record.magic = kEffectMagic;
    record.dispatcher = vstDispatcher;
    record.process = nullptr;
    record.setParameter = vstSetParameter;
    record.getParameter = vstGetParameter;
    record.numPrograms = plugin.programs().empty() ? 1 : plugin.numPrograms();
    record.numParams = plugin.numParams();
    record.numInputs = plugin.numInputs();
    record.numOutputs = plugin.numOutputs();
    record.flags = effFlagsCanReplacing | effFlagsProgramChunks |
                   (plugin.isInstrument() ? effFlagsIsSynth : 0);
    record.initialDelay = plugin.initialDelay();
    record.ioRatio = 1.0f;
    record.object = &plugin;
    record.uniqueID = plugin.uniqueId();
    record.version = plugin.version();
    record.processReplacing = vstProcessReplacing;
    record.processDoubleReplacing = nullptr;
}

// The binding instance that an effect record's plug-in reports to; null for a plug-in that no
// instance of this binding owns.
Instance* instanceOf(const AEffect* effect) {
    Plugin* plugin = pluginOf(effect);
    return plugin == nullptr ? nullptr : dynamic_cast<Instance*>(&plugin->host());
}

}  // namespace

AEffect* createInstance(audioMasterCallback host, PluginFactory make) noexcept {
    if (host != nullptr && host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;

    std::unique_ptr<Plugin> plugin;
    try {
        plugin.reset(make());
    } catch (...) {
        return nullptr;  // the failed new-expression has freed what it built
    }
    if (plugin == nullptr) return nullptr;

    auto* record = static_cast<AEffect*>(std::calloc(1, sizeof(AEffect)));
    if (record == nullptr) return nullptr;  // the plug-in goes with its unique_ptr
    fillRecord(*record, *plugin);

    Instance* instance = nullptr;
    try {
        instance = new Instance(std::move(plugin));
    } catch (...) {
        std::free(record);
        return nullptr;
    }
    instance->attach(record, host);
    return record;
}

void destroyInstance(AEffect* effect) noexcept {
    delete instanceOf(effect);  // the plug-in, then the record
}

Instance::Instance(std::unique_ptr<Plugin> plugin) : plugin_(std::move(plugin)) {}

Instance::~Instance() {
    plugin_.reset();
    std::free(effect_);
}

void Instance::attach(AEffect* record, audioMasterCallback host) {
    effect_ = record;
    audioMaster_ = host;
    plugin_->attachHost(this);
}

intptr_t Instance::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    if (audioMaster_ == nullptr || effect_ == nullptr) return 0;
    return audioMaster_(effect_, opcode, index, value, ptr, opt);
}

void Instance::automate(int32_t index, float normalized) {
    callHost(audioMasterAutomate, index, 0, nullptr, normalized);
}

void Instance::updateDisplay() { callHost(audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f); }

}  // namespace vst2
}  // namespace mpc
