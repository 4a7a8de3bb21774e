// The VST 2.x boundary: the effect record's entries, instance creation, and the instance that
// holds the format's own state (the record, the host callback, the MIDI send records) and is the
// plug-in's host services. Each entry finds its instance through the record's object field and
// forwards to mpc::Plugin.
#pragma once

#include <memory>

#include "plugin.h"
#include "vst_abi.h"

namespace mpc {
namespace vst2 {

// The block passed to audioMasterProcessEvents: a VstEvents header with room for every queued
// event, laid out so the host can read it as a VstEvents.
struct SendEventList {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[kMaxEvents];
};
static_assert(offsetof(SendEventList, events) == offsetof(VstEvents, events),
              "SendEventList must read as a VstEvents");

// One instance under a VST 2.x host: owns the plug-in and its effect record, and carries the
// plug-in's requests to the host callback. Its send buffers are fixed arrays, so the audio path
// allocates nothing; it is always on the heap.
class Instance final : public HostServices {
public:
    explicit Instance(std::unique_ptr<Plugin> plugin);
    ~Instance() override;
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // createInstance, once the record is filled: the record and the host callback (null or not).
    // The instance then owns the record's block and frees it.
    void attach(AEffect* record, audioMasterCallback host);

    Plugin& plugin() const { return *plugin_; }
    AEffect* effect() const { return effect_; }
    audioMasterCallback audioMaster() const { return audioMaster_; }

    // The host callback, skipped while the callback or the effect record is unknown.
    intptr_t callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    // The plug-in's host services, as VST 2.x opcodes.
    void automate(int32_t index, float normalized) override;
    void updateDisplay() override;
    void readTransport(ProcessContext& context) override;
    bool sendMidi(const MidiEvent* events, int32_t count) override;

private:
    std::unique_ptr<Plugin> plugin_;
    AEffect* effect_ = nullptr;  // allocated with calloc, freed with the instance
    audioMasterCallback audioMaster_ = nullptr;
    VstMidiEvent sendMidiEvents[kMaxEvents];
    VstEvent* sendEventPointers[kMaxEvents];
    SendEventList sendEventList;
};

intptr_t vstDispatcher(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                       float opt);
void vstSetParameter(AEffect* effect, int32_t index, float value);
float vstGetParameter(AEffect* effect, int32_t index);
void vstProcessReplacing(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);

// The plug-in behind an effect record; null for a null record or one without its object.
Plugin* pluginOf(const AEffect* effect);
// The binding instance that owns a record createInstance returned, found through the binding's
// own block around the record; null for a null record or one whose instance is gone.
Instance* instanceOf(AEffect* effect);

using PluginFactory = Plugin* (*)();

// Asks the host for its version, constructs the effect through make, and returns its filled
// effect record; null when the host refuses or memory runs out. Never throws.
AEffect* createInstance(audioMasterCallback host, PluginFactory make) noexcept;
// Frees what createInstance built: the effect object, its instance and its record (effClose).
void destroyInstance(AEffect* effect) noexcept;

// Copies at most limit characters of source (null reads as empty) and one NUL into dest.
void copyString(char* dest, const char* source, std::size_t limit);

// effProcessEvents (audio thread): queues the block's MIDI events.
void queueInputEvents(Plugin& plugin, const VstEvents* events);
// The 'MPEs' request (dispatcher thread): reads or writes the MPE record.
int32_t exchangeMpeSettings(Plugin& plugin, int32_t operation, void* record);
// The 'MPcs' request (dispatcher thread): descriptor and bulk exchange.
intptr_t extendedRequest(Plugin& plugin, int32_t selector, void* ptr);

}  // namespace vst2
}  // namespace mpc
