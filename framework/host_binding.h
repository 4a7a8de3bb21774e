// The VST 2.x boundary: the effect record's entries and instance creation. Each entry finds its
// instance through the record's object field and forwards to mpc::Plugin.
#pragma once

#include "plugin.h"
#include "vst_abi.h"

namespace mpc {

intptr_t vstDispatcher(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                       float opt);
void vstSetParameter(AEffect* effect, int32_t index, float value);
float vstGetParameter(AEffect* effect, int32_t index);
void vstProcessReplacing(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);

// The instance behind an effect record; null for a null record or one without its object.
Plugin* pluginOf(const AEffect* effect);

using PluginFactory = Plugin* (*)();

// Asks the host for its version, constructs the effect through make, and returns its filled
// effect record; null when the host refuses or memory runs out. Never throws.
AEffect* createInstance(audioMasterCallback host, PluginFactory make) noexcept;
// Frees what createInstance built: the effect object and its record (effClose).
void destroyInstance(AEffect* effect, Plugin* plugin) noexcept;

// Copies at most limit characters of source (null reads as empty) and one NUL into dest.
void copyString(char* dest, const char* source, std::size_t limit);

}  // namespace mpc
