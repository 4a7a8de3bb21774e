// The effect record's dispatcher and parameter entries: find the instance, check what the host
// passed, and forward to the framework. No exception leaves these functions.
#include <cstdio>
#include <cstring>

#include "vendor_requests.h"
#include "vst2_binding.h"

namespace mpc {
namespace vst2 {
namespace {

// Text limits per opcode: characters copied before the NUL. The interface passes no buffer size,
// so these are what a host's buffers must hold, plus one.
constexpr std::size_t kProgramNameLimit = 24;
// Counts exclude the NUL, so copyString may write one byte more than the limit: 31 here needs a
// 32-byte buffer.
constexpr std::size_t kParamTextLimit = 31;
constexpr std::size_t kEffectNameLimit = 32;
// Also caps the product string, so a long plug-in name can come back shorter from effGetEffectName
// (32) than from effGetProductString (64).
constexpr std::size_t kVendorTextLimit = 64;
// These two follow the fields of VstParameterProperties: 63 characters and the NUL fill label[64],
// 7 and the NUL fill shortLabel[8].
constexpr std::size_t kPropertiesLabelLimit = 63;
constexpr std::size_t kPropertiesShortLabelLimit = 7;

constexpr intptr_t kVstVersion = 2400;
constexpr int32_t kMidiChannels = 16;

// Has to come before plugin.param(index) in every case that takes the host's index. With no
// parameters, every index fails.
bool validParam(const Plugin& plugin, int32_t index) {
    return index >= 0 && index < plugin.numParams();
}

// The host reads three answers: 1 is yes, -1 is a definite no, and 0 means the plug-in does not
// know the question.
intptr_t yesNo(bool answer) { return answer ? 1 : -1; }

// Matches the host's question exactly, case included. A string outside the table gets 0, not -1.
intptr_t canDo(const Plugin& plugin, const char* text) {
    if (text == nullptr) return 0;
    const bool midiIn = plugin.isInstrument() || plugin.receivesMidi();
    // A negative switch index means the plug-in has no MPE, and both MPE questions then answer 0
    // rather than -1.
    const bool mpe = plugin.mpeSwitch() >= 0;
    struct Answer {
        const char* text;
        intptr_t answer;
    };
    // Built on each call because several answers depend on the plug-in. It lives on the stack and
    // points at string literals, so nothing is allocated.
    const Answer answers[] = {
        {"receiveVstEvents", yesNo(midiIn)},
        {"receiveVstMidiEvent", yesNo(midiIn)},
        {"sendVstEvents", yesNo(plugin.sendsMidi())},
        {"sendVstMidiEvent", yesNo(plugin.sendsMidi())},
        {"receiveVstTimeInfo", 1},
        {"MPE", mpe ? 1 : 0},
        {"mpcMPESettings", mpe ? 1 : 0},
        {"bypass", -1},
        {"offline", -1},
    };
    for (const Answer& a : answers)
        if (std::strcmp(text, a.text) == 0) return a.answer;
    return 0;
}

// Parses the host's text to a plain value, converts it to normalised form and writes the cell. The
// parameter is untouched when the index is out of range, the text is null or the parse fails; each
// of these answers 0.
intptr_t stringToParameter(Plugin& plugin, int32_t index, const char* text) {
    if (!validParam(plugin, index) || text == nullptr) return 0;
    const Parameter& p = plugin.param(index);
    float plain = 0.0f;
    if (!p.parseValue(text, plain)) return 0;
    // setParameterPlain's own conversion, with the write rule's answer kept for the host.
    return plugin.writeCell(index, p.toNormalized(plain)) ? 1 : 0;
}

// Answers 1 for an existing program even when text is null, so a host can test an index without a
// buffer. On 0 the buffer is left as it was.
intptr_t programNameIndexed(const Plugin& plugin, int32_t index, char* text) {
    std::string name;
    if (!plugin.programName(index, name)) return 0;
    if (text != nullptr) copyString(text, name.c_str(), kProgramNameLimit);
    return 1;
}

// Serves both directions. The host's index counts from 0 but the labels count from 1: output 0
// becomes "Out 1" and "Out1".
intptr_t pinProperties(const Plugin& plugin, bool output, int32_t index, void* ptr) {
    const int32_t count = output ? plugin.numOutputs() : plugin.numInputs();
    if (index < 0 || ptr == nullptr || index >= count) return 0;
    auto* pin = static_cast<VstPinProperties*>(ptr);
    // Clears the fields not set below, arrangementType and future, so the host does not read
    // leftovers from its own buffer.
    std::memset(pin, 0, sizeof(VstPinProperties));
    const char* prefix = output ? "Out" : "In";
    // Cannot overflow, because index is already known to be below count.
    const int number = index + 1;
    // Real channel numbers fit both fields; the results are checked only to keep the compiler's
    // truncation analysis satisfied.
    if (std::snprintf(pin->label, sizeof pin->label, "%s %d", prefix, number) < 0 ||
        std::snprintf(pin->shortLabel, sizeof pin->shortLabel, "%s%d", prefix, number) < 0)
        return 0;
    // Channels 0 and 1, 2 and 3, ... form stereo pairs; an odd last channel stands alone.
    const bool pairStart = index % 2 == 0 && index + 1 < count;
    // With three outputs, index 0 gets active and stereo (3), index 1 gets active only (1), and
    // index 2 also gets 1 because 2 + 1 is not below 3.
    pin->flags = kVstPinIsActive | (pairStart ? kVstPinIsStereo : 0);
    return 1;
}

// The flags tell the host which numeric fields to read, so each kind sets only the flags whose
// fields it fills.
intptr_t parameterProperties(const Plugin& plugin, int32_t index, void* ptr) {
    if (!validParam(plugin, index) || ptr == nullptr) return 0;
    const Parameter& p = plugin.param(index);
    auto* props = static_cast<VstParameterProperties*>(ptr);
    std::memset(props, 0, sizeof(VstParameterProperties));
    copyString(props->label, p.name.c_str(), kPropertiesLabelLimit);
    // Same name, cut to 7 characters: "Resonance" becomes "Resonan".
    copyString(props->shortLabel, p.name.c_str(), kPropertiesShortLabelLimit);
    switch (p.kind) {
        case ParamKind::Int:
        case ParamKind::Choice:
            // Both flags are needed: one makes the host read the integer bounds, the other the
            // integer steps.
            props->flags = kVstParameterUsesIntegerMinMax | kVstParameterUsesIntStep;
            props->minInteger = static_cast<int32_t>(p.min);
            props->maxInteger = static_cast<int32_t>(p.max);
            props->stepInteger = 1;
            props->largeStepInteger = 1;
            break;
        // A switch needs no range, so its bounds and steps stay at the zeros from memset.
        case ParamKind::Bool:
            props->flags = kVstParameterIsSwitch;
            break;
        // No flag is set, so the labels are all the host learns about a continuous parameter.
        case ParamKind::Float:
        default:
            break;
    }
    return 1;
}

// The index carries the request code and value the selector within it. An unknown code answers 0,
// the same as a refused request.
intptr_t vendorSpecific(Plugin& plugin, int32_t index, intptr_t value, void* ptr) {
    // Selectors are 32-bit, so on 64-bit targets the upper half of value is ignored.
    const auto selector = static_cast<int32_t>(value);
    if (index == kMpeRequest)
        return static_cast<intptr_t>(exchangeMpeSettings(plugin, selector, ptr));
    if (index == kDescriptorRequest)
        return static_cast<intptr_t>(static_cast<int32_t>(extendedRequest(plugin, selector, ptr)));
    return 0;
}

// Holds the switch over opcodes and may throw; vstDispatcher catches. Which of index, value, ptr
// and opt carries the argument depends on the opcode.
intptr_t dispatch(AEffect* effect, Plugin& plugin, int32_t opcode, int32_t index, intptr_t value,
                  void* ptr, float opt) {
    // Only a reinterpretation of ptr, which may be null; each case that writes through it checks
    // first or leaves the check to its helper.
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
        // Frees both plugin and effect, so nothing after this call may touch either one.
        case effClose:
            destroyInstance(effect);
            return 0;
        case effSetProgram:
            plugin.selectProgram(static_cast<int32_t>(value));
            return 0;
        case effGetProgram:
            return plugin.currentProgram();
        case effGetProgramName:
            if (text != nullptr)
                copyString(text, plugin.currentProgramName().c_str(), kProgramNameLimit);
            return 0;
        case effGetParamLabel:
            if (validParam(plugin, index) && text != nullptr)
                copyString(text, plugin.param(index).unit.c_str(), kParamTextLimit);
            return 0;
        case effGetParamDisplay:
            if (validParam(plugin, index)) {
                const std::string display = plugin.displayText(index);
                if (text != nullptr) copyString(text, display.c_str(), kParamTextLimit);
            }
            return 0;
        case effGetParamName:
            if (validParam(plugin, index) && text != nullptr)
                copyString(text, plugin.param(index).name.c_str(), kParamTextLimit);
            return 0;
        // The sample rate is the one argument that arrives in opt; the block size comes in value.
        case effSetSampleRate:
            plugin.setHostSampleRate(static_cast<double>(opt));
            return 0;
        case effSetBlockSize:
            plugin.setMaxBlockSize(static_cast<int32_t>(value));
            return 0;
        // Only switching on has work to do; switching off (value 0) is accepted and ignored.
        case effMainsChanged:
            if (value != 0) plugin.resume();
            return 0;
        // The host receives the address of the chunk, not a copy, and its size as the answer. The
        // bytes must therefore stay valid after this call returns.
        case effGetChunk: {
            if (ptr == nullptr) return 0;
            const ChunkView chunk = plugin.getChunk();
            *static_cast<const void**>(ptr) = chunk.data;
            return static_cast<intptr_t>(chunk.size);
        }
        // Here value is the byte count of the block at ptr.
        case effSetChunk:
            return plugin.setChunk(ptr, value);
        // Answers 1 even when ptr is null or a full queue dropped events; the host is not told.
        case effProcessEvents:
            queueInputEvents(plugin, static_cast<const VstEvents*>(ptr));
            return 1;
        // The index test short-circuits, so param is not reached for a bad index and the answer is
        // 0.
        case effCanBeAutomated:
            return validParam(plugin, index) && plugin.param(index).automatable ? 1 : 0;
        case effString2Parameter:
            return stringToParameter(plugin, index, text);
        case effGetProgramNameIndexed:
            return programNameIndexed(plugin, index, text);
        case effGetInputProperties:
            return pinProperties(plugin, false, index, ptr);
        case effGetOutputProperties:
            return pinProperties(plugin, true, index, ptr);
        case effGetPlugCategory:
            return plugin.isInstrument() ? kPlugCategSynth : kPlugCategEffect;
        // The name queries answer 1 even without a buffer, unlike the parameter texts, which
        // answer 0 either way.
        case effGetEffectName:
            if (text != nullptr) copyString(text, plugin.name(), kEffectNameLimit);
            return 1;
        case effGetVendorString:
            if (text != nullptr) copyString(text, plugin.vendor(), kVendorTextLimit);
            return 1;
        case effGetProductString:
            if (text != nullptr) copyString(text, plugin.name(), kVendorTextLimit);
            return 1;
        case effGetVendorVersion:
            return plugin.version();
        case effVendorSpecific:
            return vendorSpecific(plugin, index, value, ptr);
        case effCanDo:
            return canDo(plugin, text);
        case effGetTailSize:
            return plugin.tailSize();
        case effGetParameterProperties:
            return parameterProperties(plugin, index, ptr);
        case effGetVstVersion:
            return kVstVersion;
        // Agrees with fillRecord, which leaves processDoubleReplacing null: a host must not be
        // told that 64-bit works.
        case effSetProcessPrecision:
            return value == kVstProcessPrecision32 ? 1 : 0;  // single precision only
        // Same condition as midiIn in canDo, so the channel count and the capability answers
        // cannot disagree.
        case effGetNumMidiInputChannels:
            return plugin.isInstrument() || plugin.receivesMidi() ? kMidiChannels : 0;
        case effGetNumMidiOutputChannels:
            return plugin.sendsMidi() ? kMidiChannels : 0;
        default:
            // Includes effOpen, renaming programs, the editor, bypass and every opcode we do not
            // know (negative ones and 80 up).
            return 0;
    }
}

}  // namespace

// dest needs room for limit + 1 bytes. With limit 7, a 9-character source gives 7 characters and a
// NUL at dest[7]; bytes after the NUL are not cleared.
void copyString(char* dest, const char* source, std::size_t limit) {
    if (dest == nullptr) return;
    std::size_t n = 0;
    // The limit is tested before source[n] is read, so a source of exactly limit characters needs
    // no terminator.
    if (source != nullptr)
        for (; n < limit && source[n] != '\0'; ++n) dest[n] = source[n];
    dest[n] = '\0';
}

// The cast is exact because fillRecord stores a Plugin pointer in object. Storing a pointer to
// another type there would break every entry.
Plugin* pluginOf(const AEffect* effect) {
    return effect == nullptr ? nullptr : static_cast<Plugin*>(effect->object);
}

// The host's single entry for opcodes. After effClose the record itself is freed, so the host may
// not call again with the same pointer.
intptr_t vstDispatcher(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                       float opt) {
    Plugin* plugin = pluginOf(effect);
    if (plugin == nullptr) return 0;
    try {
        return dispatch(effect, *plugin, opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;  // out of memory building a text or chunk: the host sees a refusal
    }
}

// An index out of range is dropped silently, since this entry has no return value to report it.
void vstSetParameter(AEffect* effect, int32_t index, float value) {
    Plugin* plugin = pluginOf(effect);
    if (plugin == nullptr || !validParam(*plugin, index)) return;
    try {
        plugin->setParameterNormalized(index, value);
    } catch (...) {
        // An effect's parameterChanged must not take the host down with it.
    }
}

// A bad index reads as 0.0f, which the host cannot tell from a parameter at zero.
float vstGetParameter(AEffect* effect, int32_t index) {
    Plugin* plugin = pluginOf(effect);
    if (plugin == nullptr || !validParam(*plugin, index)) return 0.0f;
    return plugin->cellValue(index);
}

}  // namespace vst2
}  // namespace mpc
