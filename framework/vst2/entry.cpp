// Instance creation and teardown: the version handshake, the effect object, its binding instance
// and its effect record.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>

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

// What createInstance allocates for the host: the effect record first, so the pointer the host
// holds is the block's own, and behind it what only this binding reads. The instance is found
// here rather than through the plug-in, whose host services anyone may replace.
struct RecordBlock {
    AEffect record;
    int32_t tag;  // kLiveRecord while the instance lives
    Instance* instance;
};
static_assert(std::is_standard_layout<RecordBlock>::value && offsetof(RecordBlock, record) == 0,
              "the host's AEffect pointer must be the block's address");

constexpr int32_t kLiveRecord = fourCharCode("mpcR");

RecordBlock* blockOf(AEffect* effect) { return reinterpret_cast<RecordBlock*>(effect); }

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

    auto* block = static_cast<RecordBlock*>(std::calloc(1, sizeof(RecordBlock)));
    if (block == nullptr) return nullptr;  // the plug-in goes with its unique_ptr
    fillRecord(block->record, *plugin);

    try {
        block->instance = new Instance(std::move(plugin));
    } catch (...) {
        std::free(block);
        return nullptr;
    }
    block->tag = kLiveRecord;
    block->instance->attach(&block->record, host);
    return &block->record;
}

Instance* instanceOf(AEffect* effect) {
    if (effect == nullptr) return nullptr;
    const RecordBlock* block = blockOf(effect);
    return block->tag == kLiveRecord ? block->instance : nullptr;
}

void destroyInstance(AEffect* effect) noexcept {
    delete instanceOf(effect);  // the plug-in, then the record
}

Instance::Instance(std::unique_ptr<Plugin> plugin) : plugin_(std::move(plugin)) {}

Instance::~Instance() {
    plugin_.reset();
    if (effect_ == nullptr) return;
    blockOf(effect_)->tag = 0;  // the tag marks live records only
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
