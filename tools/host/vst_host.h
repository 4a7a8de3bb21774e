// A small VST 2.x host: loads a plug-in library with dlopen, resolves VSTPluginMain, answers the
// host callback (recording every call) and drives the effect record's entries. Our tests and
// tools use it on our own plug-in and on third-party ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../../framework/vst2/vst_abi.h"
#include "shared_object.h"

namespace vhost {

using PluginMainProc = AEffect* (*)(audioMasterCallback host);

// One loaded plug-in library. Unloads on destruction; instances must be closed first.
class Library {
public:
    // On failure, ok() is false and error() says why.
    explicit Library(const std::string& path);
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool ok() const { return main_ != nullptr; }
    const std::string& error() const { return error_; }
    PluginMainProc entry() const { return main_; }

private:
    hostlib::SharedObject object_;
    PluginMainProc main_ = nullptr;
    std::string error_;
};

struct HostCall {
    bool hadEffect;  // the effect pointer argument was not null
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
};

// One plug-in instance with its host-side state. Not copyable: the plug-in holds our address
// through the effect record's user field.
class Instance {
public:
    Instance() = default;
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Calls entry with our callback (or with a null callback when withCallback is false).
    // Returns false when the plug-in returned null or a record without the effect magic.
    bool open(PluginMainProc entry, bool withCallback = true);
    void close();
    AEffect* effect() const { return effect_; }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index);
    void processReplacing(float** inputs, float** outputs, int32_t frames);

    // The usual start: sample rate, block size, switch on.
    void start(double sampleRate, int32_t blockSize);

    // Host callback behaviour, configurable by tests.
    intptr_t versionAnswer = 2400;
    VstTimeInfo* timeInfo = nullptr;  // answer to audioMasterGetTime
    bool recordCalls = true;          // false keeps the callback free of allocation
    std::vector<HostCall> calls;
    int32_t countCalls(int32_t opcode) const;
    std::vector<VstMidiEvent> receivedMidi;  // from audioMasterProcessEvents

private:
    static intptr_t callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                             void* ptr, float opt);
    intptr_t answer(const HostCall& call, void* ptr);

    AEffect* effect_ = nullptr;
};

}  // namespace vhost
