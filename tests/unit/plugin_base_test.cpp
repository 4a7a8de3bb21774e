// The plug-in base: instance creation and its effect record, resume, the value store and its
// write rule, and the diagnostics line. Every effect here is made through
// mpc::vst2::createInstance, the path VSTPluginMain takes, and opened by our host.
#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "log_line.h"
#include "plugin_internals.h"
#include "probe_plugin.h"
#include "test_plugins.h"
#include "vst2_binding.h"
#include "vst_host.h"

namespace {

using probe::ProbePlugin;

// Shared by the whole test binary, so a test that reads it sets it to zero first.
int constructed = 0;

// The increment sits inside the factory, so it counts the times createInstance really asks for a
// plug-in, not the times it is called.
AEffect* countingMain(audioMasterCallback host) {
    return mpc::vst2::createInstance(host, []() -> mpc::Plugin* {
        ++constructed;
        return new ProbePlugin();
    });
}

// A host that answers 0 must be turned away before the factory runs. The one recorded call carries
// no effect because no record exists yet at that point.
TEST(CreateInstance, HostAnsweringZeroToVersionGetsNullAndNothingIsMade) {
    vhost::Instance inst;
    inst.versionAnswer = 0;
    constructed = 0;
    EXPECT_FALSE(inst.open(countingMain));
    EXPECT_EQ(constructed, 0);
    ASSERT_EQ(inst.calls.size(), 1u) << "the version request and nothing after it";
    EXPECT_EQ(inst.calls[0].opcode, audioMasterVersion);
    EXPECT_FALSE(inst.calls[0].hadEffect);
}

// Checks the links in both directions: record to binding through instanceOf, binding back to the
// record and on to the plug-in. The object field holds the plug-in's address, which later tests
// cast back to reach their own class.
TEST(CreateInstance, RecordIsTheInstancesHandleAndTheCallbackIsKept) {
    vhost::Instance inst;
    ProbePlugin& fx = probe::openProbe(inst);
    mpc::vst2::Instance* found = mpc::vst2::instanceOf(inst.effect());
    ASSERT_NE(found, nullptr);
    const mpc::vst2::Instance& binding = *found;
    EXPECT_EQ(&fx.host(), &binding) << "the binding is the plug-in's host services";
    EXPECT_EQ(binding.effect(), inst.effect());
    EXPECT_NE(binding.audioMaster(), nullptr);
    EXPECT_EQ(&binding.plugin(), &fx);
    EXPECT_EQ(inst.effect()->object, &fx);
}

// The last argument, false, opens the effect without a callback. callHost must then answer 0
// instead of calling through a null pointer.
TEST(CreateInstance, NullHostGivesAnInstanceThatSkipsHostCalls) {
    vhost::Instance inst;
    probe::openProbe(inst, nullptr, false);
    mpc::vst2::Instance& binding = *mpc::vst2::instanceOf(inst.effect());
    EXPECT_EQ(binding.audioMaster(), nullptr);
    EXPECT_EQ(binding.callHost(audioMasterGetTime, 0, 0, nullptr, 0.0f), 0);
}

// The expected numbers in each row follow the order of these fields. A null setup leaves the probe
// at its defaults.
struct RecordCase {
    const char* why;
    std::function<void(ProbePlugin&)> setup;
    int32_t numPrograms, numParams, numInputs, numOutputs, flags, initialDelay, uniqueId, version;
};

// Whatever setup sets has to show in the record the host receives. Flags start at 0x30, and the
// instrument row adds 0x100 for effFlagsIsSynth, giving 0x130. The program count has a floor of
// one: no programs report 1, while the three of the last row report 3.
TEST(CreateInstance, RecordReflectsTheFinishedEffect) {
    const RecordCase cases[] = {
        {"no programs still reports one", nullptr, 1, 0, 2, 2, 0x30, 0, 0, 0},
        {"an instrument adds effFlagsIsSynth", [](ProbePlugin& p) { p.setInstrument(true); }, 1, 0,
         2, 2, 0x130, 0, 0, 0},
        {"identity, layout and counts",
         [](ProbePlugin& p) {
             p.setUniqueId(fourCharCode("Test"));
             p.setVersion(7);
             p.setNumInputs(1);
             p.setNumOutputs(4);
             p.setInitialDelay(64);
             p.addParameter(probe::floatParam("a", 0, 1, 0));
             p.addParameter(probe::floatParam("b", 0, 1, 0));
             for (const char* name : {"one", "two", "three"}) p.addProgram(name, nullptr, 0);
         },
         3, 2, 1, 4, 0x30, 64, fourCharCode("Test"), 7},
    };
    for (const RecordCase& c : cases) {
        vhost::Instance inst;
        probe::openProbe(inst, c.setup);
        const AEffect& r = *inst.effect();
        EXPECT_EQ(r.magic, 0x56737450) << c.why;
        EXPECT_EQ(r.numPrograms, c.numPrograms) << c.why;
        EXPECT_EQ(r.numParams, c.numParams) << c.why;
        EXPECT_EQ(r.numInputs, c.numInputs) << c.why;
        EXPECT_EQ(r.numOutputs, c.numOutputs) << c.why;
        EXPECT_EQ(r.flags, c.flags) << c.why;
        EXPECT_EQ(r.initialDelay, c.initialDelay) << c.why;
        EXPECT_EQ(r.uniqueID, c.uniqueId) << c.why;
        EXPECT_EQ(r.version, c.version) << c.why;
    }
}

// Counts its destructions: shows that a half-built effect was unwound.
struct DestructionCounter {
    // One count for all objects of this type, in both classes below that hold one, so each test
    // clears it just before the step it measures.
    static inline int destroyed = 0;
    ~DestructionCounter() { ++destroyed; }
};

// Throws from the constructor body, when the ProbePlugin base and the counter member are already
// complete. C++ then destroys exactly those two and does not run this class's own destructor, so
// the counter ends at 1 and the parameters are left to the base.
class RunsOutOfMemory : public ProbePlugin {
public:
    RunsOutOfMemory() {
        for (const char* id : {"a", "b", "c"}) addParameter(probe::floatParam(id, 0, 1, 0));
        throw std::bad_alloc();  // the cells above are the base destructor's to free
    }
    DestructionCounter counter;
};

// When the constructor throws, the new expression releases the object's storage and passes
// bad_alloc on, so createInstance has no pointer to delete and has to turn the exception into a
// null result.
AEffect* outOfMemoryMain(audioMasterCallback host) {
    return mpc::vst2::createInstance(host, []() -> mpc::Plugin* { return new RunsOutOfMemory(); });
}

TEST(CreateInstance, OutOfMemoryDuringConstructionReturnsNullAndUnwinds) {
    vhost::Instance inst;
    DestructionCounter::destroyed = 0;
    // Starts as true so that a skipped assignment cannot pass for a refusal: if open threw, the
    // value would stay true and the next check would fail as well.
    bool opened = true;
    EXPECT_NO_THROW(opened = inst.open(outOfMemoryMain));
    EXPECT_FALSE(opened);
    EXPECT_EQ(DestructionCounter::destroyed, 1);
    EXPECT_EQ(inst.calls.size(), 1u) << "only the version request";
}

// The counter belongs to the derived class, so it rises only if deletion through an mpc::Plugin
// pointer reaches the real type's destructor.
class CountsItsEnd : public ProbePlugin {
public:
    DestructionCounter counter;
};

AEffect* countsItsEndMain(audioMasterCallback host) {
    return mpc::vst2::createInstance(host, []() -> mpc::Plugin* { return new CountsItsEnd(); });
}

// effClose finds the binding through its record, not through the plug-in's host services: other
// services attached to the plug-in leave nothing behind (the leak checkers see the record too).
TEST(CloseInstance, FreesEverythingWhenOtherHostServicesAreAttached) {
    // Declared before inst and therefore destroyed after it, so these services outlive the
    // instance on every way out of the test.
    testfx::CallRecorder otherServices;
    vhost::Instance inst;
    ASSERT_TRUE(inst.open(countsItsEndMain));
    otherServices.attach(*static_cast<mpc::Plugin*>(inst.effect()->object));
    // Cleared after opening, so the 1 expected below comes from close alone.
    DestructionCounter::destroyed = 0;
    inst.close();
    EXPECT_EQ(DestructionCounter::destroyed, 1);
}

// The slot list grows from two entries to three to five. The first switch-on prepares and resets,
// the second just resets, switching off adds nothing, and a new sample rate makes the next
// switch-on prepare again. Before the host has set anything, prepare gets 44100 and a block of
// 128; the block size stays at 128 when just the rate changes.
TEST(Resume, PreparesOnlyAfterASettingChangedThenAlwaysResets) {
    vhost::Instance inst;
    ProbePlugin& fx = probe::openProbe(inst);
    inst.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(fx.slots, (std::vector<std::string>{"prepare", "reset"})) << "fresh: defaults";
    inst.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(fx.slots.size(), 3u) << "already prepared: reset only";
    inst.dispatch(effMainsChanged, 0, 0);
    EXPECT_EQ(fx.slots.size(), 3u) << "switching off does nothing";
    // The rate travels in the float argument; index and value stay 0.
    inst.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    inst.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(fx.slots,
              (std::vector<std::string>{"prepare", "reset", "reset", "prepare", "reset"}));
    ASSERT_EQ(fx.prepares.size(), 2u);
    EXPECT_EQ(fx.prepares[0].sampleRate, 44100.0);
    EXPECT_EQ(fx.prepares[0].maxBlockSize, 128);
    EXPECT_EQ(fx.prepares[1].sampleRate, 48000.0);
    EXPECT_EQ(fx.prepares[1].maxBlockSize, 128);
}

TEST(Resume, DropsEventsQueuedBeforeTheSwitchOn) {
    vhost::Instance inst;
    ProbePlugin& fx = probe::openProbe(inst);
    VstMidiEvent noteOn{};
    noteOn.type = kVstMidiType;
    noteOn.byteSize = sizeof noteOn;
    // 0x90, a note-on for the first MIDI channel, does not fit a signed char, hence the cast.
    noteOn.midiData[0] = static_cast<char>(0x90);
    noteOn.midiData[1] = 60;
    noteOn.midiData[2] = 100;
    VstEvents events{};
    events.numEvents = 1;
    // The list holds pointers to the generic event type, and the receiver tells from the type
    // field that this is a MIDI event. The pointer refers to the local noteOn, which has to live
    // until the dispatches are done.
    events.events[0] = reinterpret_cast<VstEvent*>(&noteOn);
    inst.dispatch(effProcessEvents, 0, 0, &events);
    // The same list is sent twice to show that events pile up across calls: two are waiting before
    // the switch-on, none after it.
    inst.dispatch(effProcessEvents, 0, 0, &events);
    ASSERT_EQ(fx.inputEventCount(), 2);
    inst.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(fx.inputEventCount(), 0);
}

// Cells hold normalised values. In the range 0 to 10, a default of 25 ends at cell 1 and a default
// of -3 at cell 0. addParameter returns the index of the new parameter, counted from 0.
TEST(ValueStore, DefaultsOutsideTheRangeStartAtTheEnds) {
    vhost::Instance inst;
    ProbePlugin& fx = probe::openProbe(inst, [](ProbePlugin& p) {
        EXPECT_EQ(p.addParameter(probe::floatParam("high", 0, 10, 25)), 0);
        EXPECT_EQ(p.addParameter(probe::floatParam("low", 0, 10, -3)), 1);
    });
    EXPECT_EQ(fx.cellValue(0), 1.0f);
    EXPECT_EQ(fx.cellValue(1), 0.0f);
    EXPECT_EQ(fx.params().size(), mpc::PluginInternals::cellCount(fx));
}

struct WriteCase {
    const char* why;
    bool plain;  // through setParameterPlain, else setParameterNormalized
    int32_t index;
    float value;
    float cellAfter;  // the cell starts at 0.25
    bool reported;    // parameterChanged was called, with the stored value's plain form
};

// The range -10 to 10 with default -5 starts the cell at (-5 + 10) / 20 = 0.25, so a refused write
// is seen by that value staying. Plain 5 becomes 15 / 20 = 0.75. With a single parameter, index 1
// is the first one past the end.
TEST(ValueStore, WriteRule) {
    const float nan = std::nanf("");
    const WriteCase cases[] = {
        {"in range", false, 0, 0.75f, 0.75f, true},
        {"above 1 is stored as 1", false, 0, 1.7f, 1.0f, true},
        {"below 0 is stored as 0", false, 0, -0.2f, 0.0f, true},
        {"NaN is refused", false, 0, nan, 0.25f, false},
        {"negative index is ignored", false, -1, 0.5f, 0.25f, false},
        {"index past the end is ignored", false, 1, 0.5f, 0.25f, false},
        {"plain value mapped first", true, 0, 5.0f, 0.75f, true},
        {"plain beyond max is clamped", true, 0, 99.0f, 1.0f, true},
        {"plain NaN is refused", true, 0, nan, 0.25f, false},
        {"plain index past the end is ignored", true, 1, 0.0f, 0.25f, false},
    };
    for (const WriteCase& w : cases) {
        vhost::Instance inst;
        ProbePlugin& fx = probe::openProbe(
            inst, [](ProbePlugin& p) { p.addParameter(probe::floatParam("gain", -10, 10, -5)); });
        // Drops anything recorded while opening, so the list holds just the write under test.
        fx.changes.clear();
        if (w.plain)
            fx.setParameterPlain(w.index, w.value);
        else
            fx.setParameterNormalized(w.index, w.value);
        EXPECT_EQ(fx.cellValue(0), w.cellAfter) << w.why;
        // The report carries the value as stored, not as asked for: writing 1.7 stores 1 and
        // reports plain 10.
        const auto expected = w.reported
                                  ? std::vector<std::pair<int32_t, float>>{{0, fx.plainValue(0)}}
                                  : std::vector<std::pair<int32_t, float>>{};
        EXPECT_EQ(fx.changes, expected) << w.why;
    }
}

// An effect that formats parameter 0 itself.
class CustomText : public ProbePlugin {
public:
    CustomText() { addParameter(probe::floatParam("gain", -10, 10, -2.5f)); }
    // Returning false makes displayText fall back to its default text. With customIndex at -1 no
    // parameter matches, so the effect declines until the test sets it to 0.
    bool formatParameterValue(int32_t index, std::string& text, float) override {
        if (index != customIndex) return false;
        text = "custom";
        return true;
    }
    int32_t customIndex = -1;
};

AEffect* customTextMain(audioMasterCallback host) {
    return mpc::vst2::createInstance(host, []() -> mpc::Plugin* { return new CustomText(); });
}

TEST(ValueStore, DisplayTextPrefersTheEffectsOwnText) {
    vhost::Instance inst;
    ASSERT_TRUE(inst.open(customTextMain));
    auto& fx = *static_cast<CustomText*>(inst.effect()->object);
    EXPECT_EQ(fx.displayText(0), "-2.50") << "the default text when the effect declines";
    fx.customIndex = 0;
    EXPECT_EQ(fx.displayText(0), "custom");
}

TEST(LogLine, WritesPrefixMessageAndNewlineToStandardError) {
    ::testing::internal::CaptureStderr();
    // The caller passes neither prefix nor newline; logLine adds both. Capturing has to start
    // before this call.
    mpc::logLine("%d", 3);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[plugin] 3\n");
}

}  // namespace
