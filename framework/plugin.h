// mpc::Plugin: the framework base class of every effect. It owns the parameters and their value
// cells, the factory programs, the event queues and the buffers handed to the host; the host
// binding (entry, dispatcher, frame) works on it, and an effect fills its identity and replaces
// the engine slots.
//
// The effect-facing members are public: an effect writes the identity members in its constructor
// only, and reads the parameters, programs and event queues. The state the framework keeps for
// the host (the prepared and reset flags, the chunk, descriptor and send buffers) is private to
// the framework's operations.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "midi_event.h"
#include "parameter.h"
#include "process_context.h"
#include "program.h"
#include "vst_abi.h"

namespace mpc {

// The block passed to audioMasterProcessEvents: a VstEvents header with room for every queued
// event, laid out so the host can read it as a VstEvents.
struct SendEventList {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[kMaxEvents];
};
static_assert(offsetof(SendEventList, events) == offsetof(VstEvents, events),
              "SendEventList must read as a VstEvents");

// The plug-in's own view of its MPE zone settings.
struct MpeSettings {
    bool enabled = false;
    bool upperZone = false;
    int32_t memberChannels = 0;
    int32_t pitchBendRange = 0;
};

// Result of getChunk: bytes owned by the plug-in, valid until the next getChunk or effClose.
struct ChunkView {
    const uint8_t* data;
    uint32_t size;
};

// Whether setChunk would apply these bytes to the end: the header fits and no record is cut
// short. Reads only; for bindings that must refuse a damaged state without changing anything.
bool chunkIsWhole(const void* data, intptr_t size);

// The framework's own tests reach the private state through this (tests/support).
struct PluginInternals;

class Plugin {
public:
    Plugin();
    virtual ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // --- Engine slots ---------------------------------------------------------------------------
    // Called by resume (dispatcher thread) and by the frame before a block (audio thread) whenever
    // the sample rate or block size changed. May not allocate when called from the frame.
    virtual void prepare(double sampleRate, int32_t maxBlockSize);
    // Called by resume, by the frame when a reset was requested, and by an effect's own prepare.
    // Audio thread or dispatcher thread; must not allocate.
    virtual void reset();
    // Called by the frame once per block on the audio thread. Must not allocate, lock or block.
    virtual void process(ProcessContext& context) = 0;
    // Called by the frame after every process on the audio thread; every output sample is scaled
    // by the result unless it is exactly 1.0. Must be cheap and real-time safe.
    virtual float outputScale();
    // Called after every cell write, on whichever thread wrote (audio thread included for the
    // host's setParameter). Must not allocate or lock.
    virtual void parameterChanged(int32_t index, float plainValue);
    // Called by getChunk on the dispatcher thread; appends the effect's own state. May allocate.
    virtual void saveExtraState(std::vector<uint8_t>& out);
    // Called by setChunk on the dispatcher thread with the chunk's non-empty extra block, which
    // lies inside the host's bytes. May allocate.
    virtual void loadExtraState(const uint8_t* data, uint32_t size);
    // Called by displayText on the dispatcher thread; return true when text holds the display
    // text of the parameter. May allocate.
    virtual bool formatParameterValue(int32_t index, std::string& text, float plainValue);

    // --- Operations (see the matching .cpp files) ------------------------------------------------
    // Each says who calls it and on which thread; none of them throws into the host.

    // A binding, when the host switches processing on (dispatcher thread).
    void resume();
    // A binding, when the host announces a rate or a largest block (dispatcher thread); the next
    // resume or block prepares the engine again.
    void setHostSampleRate(double sampleRate);
    void setMaxBlockSize(int32_t frames);

    // The effect's constructor: declares a parameter and its value cell. Allocates.
    int32_t addParameter(const Parameter& p);
    // Any thread; real-time safe.
    int32_t numParams() const { return static_cast<int32_t>(params.size()); }
    // Any thread, the audio thread included; real-time safe.
    float plainValue(int32_t index) const;
    float cellValue(int32_t index) const;
    // The one way a cell changes, on whichever thread the host writes from: NaN is refused,
    // anything else clamped to 0..1, stored, and parameterChanged is told. Returns false when the
    // value was refused.
    bool writeCell(int32_t index, float normalized);
    // The host's parameter entries and the tools (any thread): the write rule on a normalised
    // or a plain value.
    void setParameterNormalized(int32_t index, float normalized);
    void setParameterPlain(int32_t index, float plain);
    // The dispatcher (dispatcher thread): the parameter's display text. Allocates.
    std::string displayText(int32_t index);

    // The effect's constructor: declares a factory program. Allocates.
    void addProgram(const char* programName, const ParamSetting* settings, int32_t count);
    // The dispatcher (dispatcher thread): loads a program through the write rule, tells the host
    // what changed and requests a reset.
    void selectProgram(int32_t index);
    int32_t numPrograms() const { return static_cast<int32_t>(programs.size()); }
    // The dispatcher: name of the current program; "Default" without programs, empty when out of
    // range.
    std::string currentProgramName() const;
    // The dispatcher: name of program index, or false for an invalid index.
    bool programName(int32_t index, std::string& out) const;
    // Program selection (dispatcher thread): which lock switches are on.
    uint8_t programLockMask() const;
    bool isLocked(int32_t index, uint8_t mask) const;

    // A binding's process entry (audio thread): one block through the frame. Real-time safe.
    void processBlock(float** inputs, float** outputs, int32_t numFrames);

    // The dispatcher's effProcessEvents (audio thread): queues the block's MIDI events.
    void queueInputEvents(const VstEvents* events);
    // The dispatcher's 'MPEs' request (dispatcher thread): reads or writes the MPE record.
    int32_t exchangeMpeSettings(int32_t operation, void* record);
    MpeSettings readMpeSettings() const;
    void writeMpeSettings(const MpeSettings& settings);
    // MPE settings and their lock switch (dispatcher thread): writes a plain value and tells the
    // host, when it changed.
    void automateParameter(int32_t index, float plain);

    // The dispatcher and the LV2 state (dispatcher thread): the state chunk. Allocates.
    ChunkView getChunk();
    int32_t setChunk(const void* data, intptr_t size);
    // The LV2 state, for a restore that finds no state (dispatcher thread): every parameter at
    // its default, as a chunk of defaults would load them, and a reset requested.
    void loadDefaultState();

    // The dispatcher's 'MPcs' request (dispatcher thread): descriptor and bulk exchange.
    intptr_t extendedRequest(int32_t selector, void* ptr);
    // Builds the descriptor JSON into the plug-in's own text. Allocates.
    void writeDescriptor();

    // Any framework operation: the host callback, skipped while the callback or the effect
    // record is unknown (as under the LV2 binding).
    intptr_t callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    // --- Members, in declaration order ---------------------------------------------------------
    AEffect* effect = nullptr;
    audioMasterCallback audioMaster = nullptr;
    const char* name = "";
    const char* vendor = "";
    int32_t uniqueId = 0;
    int32_t version = 0;
    bool isInstrument = false;
    int32_t numInputs = 2;
    int32_t numOutputs = 2;
    bool receivesMidi = false;
    bool sendsMidi = false;
    int32_t initialDelay = 0;
    int32_t tailSize = 0;
    std::vector<Parameter> params;
    std::vector<std::atomic<float>*> paramValues;
    std::vector<Program> programs;
    int32_t lockSwitchA = -1;
    int32_t mpeSwitch = -1;
    int32_t mpeZone = -1;
    int32_t mpeMemberChannels = -1;
    int32_t mpePitchBendRange = -1;
    int32_t lockSwitchB = -1;
    std::vector<uint8_t> lockMasks;
    int32_t currentProgram = 0;
    double hostSampleRate = 44100.0;
    int32_t maxBlockSize = 128;

private:
    friend struct PluginInternals;
    // The effect's queue goes to the host after the block (audio thread).
    void sendOutputEvents();

    bool prepared = false;
    std::atomic<bool> resetPending{false};
    std::vector<uint8_t> chunkBuffer;
    std::string descriptorText;

public:
    MidiEvent inputEvents[kMaxEvents] = {};
    int32_t inputEventCount = 0;
    MidiEvent outputEvents[kMaxEvents] = {};

private:
    VstMidiEvent sendMidiEvents[kMaxEvents];
    VstEvent* sendEventPointers[kMaxEvents];
    SendEventList sendEventList;

public:
    int32_t outputEventCount = 0;
};

}  // namespace mpc
