/*
 * Loads VST 2.x plug-ins, drives them through their effect record and answers the calls they make
 * back. Library finds the entry point, Instance::open calls it, and the record's user field then
 * leads callbacks to their Instance. Dispatching, parameters and processing need a successful open
 * first, as they use effect_ unchecked.
 */
#include "vst_host.h"

namespace vhost {

namespace {
// The version request comes before the plug-in has a record we could tag, so the instance being
// opened on this thread answers it.
thread_local Instance* opening = nullptr;
}  // namespace

Library::Library(const std::string& path) : object_(path) {
    if (!object_.loaded()) {
        error_ = object_.error();
        return;
    }
    void* symbol = object_.symbol("VSTPluginMain");
    if (symbol == nullptr) symbol = object_.symbol("main");  // older plug-ins' entry name
    if (symbol == nullptr) {
        error_ = path + " has no VSTPluginMain: not a VST 2.x plug-in";
        return;
    }
    main_ = reinterpret_cast<PluginMainProc>(symbol);
}

Instance::~Instance() { close(); }

bool Instance::open(PluginMainProc entry, bool withCallback) {
    close();
    opening = this;
    AEffect* effect = entry(withCallback ? &Instance::callback : nullptr);
    // Cleared before the checks below, so a rejected plug-in leaves no pointer to this instance
    // behind.
    opening = nullptr;
    if (effect == nullptr) return false;
    if (effect->magic != kEffectMagic) return false;
    // Written only after the magic matches, since another record need not have this layout.
    effect->user = this;
    effect_ = effect;
    return true;
}

void Instance::close() {
    if (effect_ == nullptr) return;
    AEffect* effect = effect_;
    // Cleared before effClose, so a nested or second close returns at once. Callbacks during
    // effClose still arrive here through effect->user.
    effect_ = nullptr;
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

intptr_t Instance::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

void Instance::setParameter(int32_t index, float value) {
    effect_->setParameter(effect_, index, value);
}

float Instance::getParameter(int32_t index) { return effect_->getParameter(effect_, index); }

void Instance::processReplacing(float** inputs, float** outputs, int32_t frames) {
    effect_->processReplacing(effect_, inputs, outputs, frames);
}

// The rate travels in opt and the block size in value. Switching on comes last, so the plug-in
// knows both by then.
void Instance::start(double sampleRate, int32_t blockSize) {
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(effSetBlockSize, 0, blockSize);
    dispatch(effMainsChanged, 0, 1);
}

int32_t Instance::countCalls(int32_t opcode) const {
    int32_t n = 0;
    for (const HostCall& call : calls) n += call.opcode == opcode ? 1 : 0;
    return n;
}

intptr_t Instance::callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                            void* ptr, float opt) {
    // A record whose user field is still null counts as untagged, which covers calls made inside
    // the entry function with a half-built record.
    Instance* self = effect != nullptr && effect->user != nullptr
                         ? static_cast<Instance*>(effect->user)
                         : opening;
    const HostCall call{effect != nullptr, opcode, index, value, opt};
    // With no instance to ask, the version is still answered, as 2400 for VST 2.4.
    if (self == nullptr) return opcode == audioMasterVersion ? 2400 : 0;
    return self->answer(call, ptr);
}

intptr_t Instance::answer(const HostCall& call, void* ptr) {
    if (recordCalls) calls.push_back(call);
    switch (call.opcode) {
        case audioMasterVersion:
            return versionAnswer;
        case audioMasterGetTime:
            return reinterpret_cast<intptr_t>(timeInfo);
        case audioMasterProcessEvents: {
            const auto* list = static_cast<const VstEvents*>(ptr);
            if (recordCalls && list != nullptr) {
                VstEvent* const* events = list->events;  // numEvents entries, not just two
                // The events are copied because the list belongs to the plug-in. Null entries and
                // other event types are passed over.
                for (int32_t i = 0; i < list->numEvents; ++i)
                    if (events[i] != nullptr && events[i]->type == kVstMidiType)
                        receivedMidi.push_back(*reinterpret_cast<VstMidiEvent*>(events[i]));
            }
            return 1;
        }
        default:
            return 0;
    }
}

}  // namespace vhost
