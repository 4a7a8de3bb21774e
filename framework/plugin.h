// mpc::Plugin: the framework base class of every effect, in no plug-in format. It owns the
// parameters and their value cells, the factory programs, the event queues and the buffers
// handed to the host; a binding (framework/vst2, framework/lv2) drives it and supplies the
// host's services, and an effect fills its identity and replaces the engine slots.
//
// Every field has one owner: the effect's constructor sets the identity, the channel layout and
// the roles through the protected setters; the framework's operations keep the rest. Everyone
// else reads through the accessors.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "four_char_code.h"
#include "host_services.h"
#include "midi_event.h"
#include "parameter.h"
#include "process_context.h"
#include "program.h"
#include "value_cells.h"

namespace mpc {

// The plug-in's own view of its MPE zone settings.
struct MpeSettings {
    bool enabled = false;
    bool upperZone = false;
    int32_t memberChannels = 0;
    int32_t pitchBendRange = 0;
};

// What an MPE zone allows: 1 to 15 member channels, a bend range of 0 to 96 semitones.
int32_t memberChannelLimit(int64_t n);
int32_t bendRangeLimit(int64_t range);

// Result of getChunk: bytes owned by the plug-in, valid until the next getChunk or the end of
// the instance.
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

    // --- Engine slots ----------------------------------------------------------------------------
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

    // --- Host services ---------------------------------------------------------------------------
    // The binding that owns the instance, once it is built (null: no host, as after
    // construction). Not during a block.
    void attachHost(HostServices* services);
    HostServices& host() const { return *host_; }

    // --- Operations (see the matching .cpp files) ------------------------------------------------
    // Each says who calls it and on which thread; none of them throws into the host.

    // A binding, when the host switches processing on (dispatcher thread, never while a block
    // runs: it prepares and resets the engine itself).
    void resume();
    // A binding, when the host announces a rate or a largest block (any thread, also while a
    // block runs); the next resume or block prepares the engine again.
    void setHostSampleRate(double sampleRate);
    void setMaxBlockSize(int32_t frames);

    // Any thread; real-time safe.
    int32_t numParams() const { return static_cast<int32_t>(params_.size()); }
    const Parameter& param(int32_t index) const { return params_[static_cast<std::size_t>(index)]; }
    const std::vector<Parameter>& params() const { return params_; }
    // Any thread, the audio thread included; real-time safe.
    float plainValue(int32_t index) const;
    float cellValue(int32_t index) const {
        return paramValues_.load(static_cast<std::size_t>(index));
    }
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

    // The dispatcher (dispatcher thread): loads a program through the write rule, tells the host
    // what changed and requests a reset.
    void selectProgram(int32_t index);
    int32_t numPrograms() const { return static_cast<int32_t>(programs_.size()); }
    const std::vector<Program>& programs() const { return programs_; }
    int32_t currentProgram() const { return currentProgram_; }
    // The dispatcher: name of the current program; "Default" without programs, empty when out of
    // range.
    std::string currentProgramName() const;
    // The dispatcher: name of program index, or false for an invalid index.
    bool programName(int32_t index, std::string& out) const;
    // Program selection (dispatcher thread): which lock switches are on.
    uint8_t programLockMask() const;
    bool isLocked(int32_t index, uint8_t mask) const;

    // Program selection, chunk load and the bulk set, after their last cell write (dispatcher
    // thread): the next block starts with a reset, and sees every cell stored before.
    void requestReset();

    // A binding's process entry (audio thread): one block through the frame. Real-time safe.
    void processBlock(float** inputs, float** outputs, int32_t numFrames);

    // A binding's event intake (audio thread, between blocks): one short MIDI message for the
    // next block; a negative offset counts as 0. False when the queue is full and it was dropped.
    bool queueInputEvent(int32_t frameOffset, uint8_t status, uint8_t data1, uint8_t data2);
    const MidiEvent* inputEvents() const { return inputEvents_; }
    int32_t inputEventCount() const { return inputEventCount_; }
    const MidiEvent* outputEvents() const { return outputEvents_; }
    int32_t outputEventCount() const { return outputEventCount_; }

    // The MPE settings held in the role parameters (dispatcher thread).
    MpeSettings readMpeSettings() const;
    void writeMpeSettings(const MpeSettings& settings);
    // MPE settings and their lock switch (dispatcher thread): writes a plain value and tells the
    // host, when it changed.
    void automateParameter(int32_t index, float plain);

    // The bindings (dispatcher thread): the state chunk. Allocates.
    ChunkView getChunk();
    int32_t setChunk(const void* data, intptr_t size);
    // The LV2 state, for a restore that finds no state (dispatcher thread): every parameter at
    // its default, as a chunk of defaults would load them, and a reset requested.
    void loadDefaultState();

    // The descriptor JSON, built into the plug-in's own text, which stays valid until the next
    // call or the end of the instance (dispatcher thread). Allocates.
    const std::string& writeDescriptor();

    // Identity and layout, as the effect's constructor set them. Any thread.
    const char* name() const { return name_; }
    const char* vendor() const { return vendor_; }
    int32_t uniqueId() const { return uniqueId_; }
    int32_t version() const { return version_; }
    bool isInstrument() const { return isInstrument_; }
    int32_t numInputs() const { return numInputs_; }
    int32_t numOutputs() const { return numOutputs_; }
    bool receivesMidi() const { return receivesMidi_; }
    bool sendsMidi() const { return sendsMidi_; }
    int32_t initialDelay() const { return initialDelay_; }
    // Any thread: a lazy prepare on the audio thread may change it while the host asks.
    int32_t tailSize() const { return tailSize_.load(std::memory_order_relaxed); }
    // Role parameters, -1 for none.
    int32_t lockSwitchA() const { return lockSwitchA_; }
    int32_t mpeSwitch() const { return mpeSwitch_; }
    int32_t mpeZone() const { return mpeZone_; }
    int32_t mpeMemberChannels() const { return mpeMemberChannels_; }
    int32_t mpePitchBendRange() const { return mpePitchBendRange_; }
    int32_t lockSwitchB() const { return lockSwitchB_; }
    const std::vector<uint8_t>& lockMasks() const { return lockMasks_; }

    // The host's rate and the largest block the next prepare is told of. Any thread.
    double hostSampleRate() const { return hostSampleRate_.load(std::memory_order_relaxed); }
    int32_t maxBlockSize() const;

protected:
    // The effect's constructor: declares a parameter and its value cell. Allocates.
    int32_t addParameter(const Parameter& p);
    // The effect's constructor: declares a factory program. Allocates.
    void addProgram(const char* programName, const ParamSetting* settings, int32_t count);

    // The effect's constructor: identity, layout and roles. name and vendor are literals that the
    // plug-in does not own.
    void setName(const char* text) { name_ = text; }
    void setVendor(const char* text) { vendor_ = text; }
    void setUniqueId(int32_t id) { uniqueId_ = id; }
    void setVersion(int32_t number) { version_ = number; }
    void setInstrument(bool instrument) { isInstrument_ = instrument; }
    void setNumInputs(int32_t count) { numInputs_ = count; }
    void setNumOutputs(int32_t count) { numOutputs_ = count; }
    void setReceivesMidi(bool receives) { receivesMidi_ = receives; }
    void setSendsMidi(bool sends) { sendsMidi_ = sends; }
    void setInitialDelay(int32_t frames) { initialDelay_ = frames; }
    // Also an effect's prepare, when its tail follows the rate (dispatcher or audio thread).
    void setTailSize(int32_t frames) { tailSize_.store(frames, std::memory_order_relaxed); }
    void setLockSwitchA(int32_t index) { lockSwitchA_ = index; }
    void setMpeSwitch(int32_t index) { mpeSwitch_ = index; }
    void setMpeZone(int32_t index) { mpeZone_ = index; }
    void setMpeMemberChannels(int32_t index) { mpeMemberChannels_ = index; }
    void setMpePitchBendRange(int32_t index) { mpePitchBendRange_ = index; }
    void setLockSwitchB(int32_t index) { lockSwitchB_ = index; }
    void setLockMasks(std::vector<uint8_t> masks) { lockMasks_ = std::move(masks); }

    // The engine during process (audio thread): one event for the host after the block; false
    // when the queue is full.
    bool queueOutputEvent(const MidiEvent& event);

private:
    friend struct PluginInternals;

    // The frame, after prepare: a block longer than maxBlockSize() raises it.
    void noteBlockLength(int32_t numFrames);
    // resume and the frame: true when the engine is to be prepared now. The flag is set at once,
    // so a rate or size the host sets meanwhile, from any thread, prepares it again.
    bool claimPrepare();
    // prepare, leaving the engine unprepared when it throws.
    void runPrepare(double sampleRate, int32_t blockSize);

    HostServices* host_;

    // Identity and layout: the effect's constructor.
    const char* name_ = "";
    const char* vendor_ = "";
    int32_t uniqueId_ = 0;
    int32_t version_ = 0;
    bool isInstrument_ = false;
    int32_t numInputs_ = 2;
    int32_t numOutputs_ = 2;
    bool receivesMidi_ = false;
    bool sendsMidi_ = false;
    int32_t initialDelay_ = 0;
    std::atomic<int32_t> tailSize_{0};  // also the effect's prepare, on either thread

    // Parameters, cells and programs: declared by the effect's constructor, cells written only by
    // writeCell.
    std::vector<Parameter> params_;
    ValueCells paramValues_;
    std::vector<Program> programs_;

    // Roles: the effect's constructor.
    int32_t lockSwitchA_ = -1;
    int32_t mpeSwitch_ = -1;
    int32_t mpeZone_ = -1;
    int32_t mpeMemberChannels_ = -1;
    int32_t mpePitchBendRange_ = -1;
    int32_t lockSwitchB_ = -1;
    std::vector<uint8_t> lockMasks_;

    // selectProgram.
    int32_t currentProgram_ = 0;

    // The host's rate and block size: setHostSampleRate and setMaxBlockSize, on the host's thread.
    // The frame keeps the longest block it has run since the host last set the size, so each
    // field has one writer; maxBlockSize() reads both. Atomic because the host may set them while
    // a block runs; prepared orders them for the next prepare.
    std::atomic<double> hostSampleRate_{44100.0};
    std::atomic<int32_t> hostBlockSize_{128};
    std::atomic<uint32_t> blockSizeSettings_{0};    // setMaxBlockSize calls so far
    std::atomic<uint32_t> longestBlockSetting_{0};  // the setting longestBlock_ was measured under
    std::atomic<int32_t> longestBlock_{INT32_MIN};  // none yet

    // resume and the frame claim it; setHostSampleRate and setMaxBlockSize clear it with release,
    // after their value, so the claim sees the value the engine is to be prepared with.
    std::atomic<bool> prepared{false};
    // requestReset sets it, the frame takes it.
    std::atomic<bool> resetPending{false};
    // getChunk and writeDescriptor: what the host was handed last.
    std::vector<uint8_t> chunkBuffer;
    std::string descriptorText;

    // The bindings' intake fills the input queue between blocks; the frame sorts, hands and
    // empties it, resume empties it. The engine fills the output queue during process, the frame
    // empties and sends it.
    MidiEvent inputEvents_[kMaxEvents] = {};
    int32_t inputEventCount_ = 0;
    MidiEvent outputEvents_[kMaxEvents] = {};
    int32_t outputEventCount_ = 0;
};

}  // namespace mpc
