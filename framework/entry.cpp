// Instance creation and teardown: the version handshake, the effect object and its effect record.
#include <cstdlib>
#include <new>

#include "host_binding.h"

namespace mpc {

AEffect* createInstance(audioMasterCallback host, PluginFactory make) noexcept {
    // A host that answers 0 is refused before anything is built; a null host skips the question.
    if (host != nullptr && host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;

    Plugin* plugin = nullptr;
    try {
        // The factory may throw, and an exception must not leave this noexcept function.
        plugin = make();
    } catch (...) {
        return nullptr;  // the failed new-expression has freed what it built
    }
    if (plugin == nullptr) return nullptr;

    // Zeroed memory leaves every field not assigned below at zero or null.
    auto* record = static_cast<AEffect*>(std::calloc(1, sizeof(AEffect)));
    if (record == nullptr) {
        // Until the record holds it, the effect object is owned here and must be released on
        // failure.
        delete plugin;
        return nullptr;
    }
    record->magic = kEffectMagic;
    record->dispatcher = vstDispatcher;
    record->process = nullptr;
    record->setParameter = vstSetParameter;
    record->getParameter = vstGetParameter;
    // An effect without programs still reports one.
    record->numPrograms = plugin->programs.empty() ? 1 : plugin->numPrograms();
    record->numParams = plugin->numParams();
    record->numInputs = plugin->numInputs;
    record->numOutputs = plugin->numOutputs;
    record->flags = effFlagsCanReplacing | effFlagsProgramChunks |
                    (plugin->isInstrument ? effFlagsIsSynth : 0);
    record->initialDelay = plugin->initialDelay;
    record->ioRatio = 1.0f;
    record->object = plugin;
    record->uniqueID = plugin->uniqueId;
    record->version = plugin->version;
    record->processReplacing = vstProcessReplacing;
    record->processDoubleReplacing = nullptr;

    plugin->effect = record;
    plugin->audioMaster = host;
    return record;
}

void destroyInstance(AEffect* effect, Plugin* plugin) noexcept {
    // The effect object goes first, so its pointer to the record stays valid through its
    // destructor. The record came from calloc, hence free.
    delete plugin;
    std::free(effect);
}

}  // namespace mpc
