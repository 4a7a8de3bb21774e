// The plug-in base: instance creation and its effect record, resume, the value store and its
// write rule, and the diagnostics line. Effects here are made through mpc::createInstance, the
// same path VSTPluginMain takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "host_binding.h"
#include "log_line.h"
#include "plugin.h"

namespace {

struct Prepare {
    double sampleRate;
    int32_t maxBlockSize;
    bool operator==(const Prepare& o) const {
        return sampleRate == o.sampleRate && maxBlockSize == o.maxBlockSize;
    }
};

// Records what the framework asks of the engine slots, as "prepare" and "reset" in call order.
class SlotRecorder : public mpc::Plugin {
public:
    void prepare(double sampleRate, int32_t maxBlockSize) override {
        slots.push_back("prepare");
        prepares.push_back({sampleRate, maxBlockSize});
    }
    void reset() override { slots.push_back("reset"); }
    void process(mpc::ProcessContext&) override {}
    void parameterChanged(int32_t index, float plain) override { changes.emplace_back(index, plain); }
    bool formatParameterValue(int32_t index, std::string& text, float) override {
        if (index != customTextIndex) return false;
        text = "custom";
        return true;
    }

    std::vector<std::string> slots;
    std::vector<Prepare> prepares;
    std::vector<std::pair<int32_t, float>> changes;
    int32_t customTextIndex = -1;
};

// Owns one instance made by createInstance. Frees it as effClose does, without depending on the
// dispatcher, so these tests isolate the base.
class Created {
public:
    Created(audioMasterCallback host, mpc::PluginFactory make)
        : record_(mpc::createInstance(host, make)) {}
    ~Created() {
        if (record_ == nullptr) return;
        delete static_cast<mpc::Plugin*>(record_->object);
        std::free(record_);
    }
    Created(const Created&) = delete;
    Created& operator=(const Created&) = delete;

    AEffect* record() const { return record_; }
    SlotRecorder& plugin() const { return *static_cast<SlotRecorder*>(record_->object); }
    intptr_t dispatch(int32_t opcode, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return record_->dispatcher(record_, opcode, 0, value, ptr, opt);
    }

private:
    AEffect* record_;
};

// A host that answers audioMasterVersion with versionAnswer and records every call.
struct VersionHost {
    static inline intptr_t versionAnswer = 2400;
    static inline std::vector<std::pair<bool, int32_t>> calls;  // (effect given, opcode)
    static intptr_t callback(AEffect* effect, int32_t opcode, int32_t, intptr_t, void*, float) {
        calls.emplace_back(effect != nullptr, opcode);
        return opcode == audioMasterVersion ? versionAnswer : 0;
    }
    static void reset(intptr_t answer) {
        versionAnswer = answer;
        calls.clear();
    }
};

int constructed = 0;

mpc::Plugin* makeRecorder() {
    ++constructed;
    return new SlotRecorder();
}

mpc::Plugin* makeWithFloat() {
    auto* p = new SlotRecorder();
    mpc::Parameter gain;
    gain.id = "gain";
    gain.min = -10.0f;
    gain.max = 10.0f;
    p->addParameter(gain);
    return p;
}

TEST(CreateInstance, HostAnsweringZeroToVersionGetsNullAndNothingIsMade) {
    VersionHost::reset(0);
    constructed = 0;
    Created c(&VersionHost::callback, makeRecorder);
    EXPECT_EQ(c.record(), nullptr);
    EXPECT_EQ(constructed, 0);
    const std::vector<std::pair<bool, int32_t>> expected = {{false, audioMasterVersion}};
    EXPECT_EQ(VersionHost::calls, expected);
}

TEST(CreateInstance, VersionIsAskedWithoutEffectThenTheRecordIsTheHostsHandle) {
    VersionHost::reset(2400);
    Created c(&VersionHost::callback, makeRecorder);
    ASSERT_NE(c.record(), nullptr);
    const std::vector<std::pair<bool, int32_t>> expected = {{false, audioMasterVersion}};
    EXPECT_EQ(VersionHost::calls, expected);
    EXPECT_EQ(c.plugin().effect, c.record());
    EXPECT_EQ(c.plugin().audioMaster, &VersionHost::callback);
}

TEST(CreateInstance, NullHostGivesAWorkingInstanceThatSkipsHostCalls) {
    Created c(nullptr, makeRecorder);
    ASSERT_NE(c.record(), nullptr);
    EXPECT_EQ(c.plugin().audioMaster, nullptr);
    EXPECT_EQ(c.plugin().callHost(audioMasterGetTime, 0, 0, nullptr, 0.0f), 0);
}

struct RecordCase {
    const char* why;
    mpc::PluginFactory make;
    int32_t numPrograms, numParams, numInputs, numOutputs, flags, initialDelay, uniqueId, version;
};

TEST(CreateInstance, RecordReflectsTheEffect) {
    const RecordCase cases[] = {
        {"no programs still reports one", makeRecorder, 1, 0, 2, 2, 0x30, 0, 0, 0},
        {"an instrument adds effFlagsIsSynth",
         [] {
             auto* p = new SlotRecorder();
             p->isInstrument = true;
             return static_cast<mpc::Plugin*>(p);
         },
         1, 0, 2, 2, 0x130, 0, 0, 0},
        {"identity, layout and counts are read from the finished object",
         [] {
             auto* p = new SlotRecorder();
             p->uniqueId = fourCharCode("Test");
             p->version = 7;
             p->numInputs = 1;
             p->numOutputs = 4;
             p->initialDelay = 64;
             mpc::Parameter a;
             p->addParameter(a);
             p->addParameter(a);
             p->addProgram("one", nullptr, 0);
             p->addProgram("two", nullptr, 0);
             p->addProgram("three", nullptr, 0);
             return static_cast<mpc::Plugin*>(p);
         },
         3, 2, 1, 4, 0x30, 64, fourCharCode("Test"), 7},
    };
    for (const RecordCase& c : cases) {
        Created created(nullptr, c.make);
        const AEffect* r = created.record();
        ASSERT_NE(r, nullptr) << c.why;
        EXPECT_EQ(r->magic, 0x56737450) << c.why;
        EXPECT_EQ(r->numPrograms, c.numPrograms) << c.why;
        EXPECT_EQ(r->numParams, c.numParams) << c.why;
        EXPECT_EQ(r->numInputs, c.numInputs) << c.why;
        EXPECT_EQ(r->numOutputs, c.numOutputs) << c.why;
        EXPECT_EQ(r->flags, c.flags) << c.why;
        EXPECT_EQ(r->initialDelay, c.initialDelay) << c.why;
        EXPECT_EQ(r->uniqueID, c.uniqueId) << c.why;
        EXPECT_EQ(r->version, c.version) << c.why;
        EXPECT_EQ(r->object, &created.plugin()) << c.why;
    }
}

// Counts its destructions: shows that a half-built effect was unwound.
struct DestructionCounter {
    static inline int destroyed = 0;
    ~DestructionCounter() { ++destroyed; }
};

class RunsOutOfMemory : public SlotRecorder {
public:
    RunsOutOfMemory() {
        mpc::Parameter p;
        for (int i = 0; i < 4; ++i) addParameter(p);  // cells the base destructor must free
        throw std::bad_alloc();
    }
    DestructionCounter counter;
};

TEST(CreateInstance, OutOfMemoryDuringConstructionReturnsNullAndUnwinds) {
    VersionHost::reset(2400);
    DestructionCounter::destroyed = 0;
    AEffect* record = nullptr;
    EXPECT_NO_THROW(record = mpc::createInstance(&VersionHost::callback,
                                                 []() -> mpc::Plugin* { return new RunsOutOfMemory(); }));
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(DestructionCounter::destroyed, 1);
    EXPECT_EQ(VersionHost::calls.size(), 1u) << "only the version request";
}

TEST(Resume, PreparesOnlyAfterASettingChangedThenAlwaysResets) {
    Created c(nullptr, makeRecorder);
    SlotRecorder& p = c.plugin();
    c.dispatch(effMainsChanged, 1);
    EXPECT_EQ(p.slots, (std::vector<std::string>{"prepare", "reset"})) << "fresh: defaults";
    c.dispatch(effMainsChanged, 1);
    EXPECT_EQ(p.slots.size(), 3u) << "already prepared: reset only";
    c.dispatch(effMainsChanged, 0);
    EXPECT_EQ(p.slots.size(), 3u) << "switching off does nothing";
    c.dispatch(effSetSampleRate, 0, nullptr, 48000.0f);
    c.dispatch(effMainsChanged, 1);
    EXPECT_EQ(p.slots, (std::vector<std::string>{"prepare", "reset", "reset", "prepare", "reset"}));
    EXPECT_EQ(p.prepares, (std::vector<Prepare>{{44100.0, 128}, {48000.0, 128}}));
}

TEST(Resume, DropsEventsQueuedBeforeTheSwitchOn) {
    Created c(nullptr, makeRecorder);
    VstMidiEvent noteOn{};
    noteOn.type = kVstMidiType;
    noteOn.byteSize = sizeof noteOn;
    noteOn.midiData[0] = static_cast<char>(0x90);
    noteOn.midiData[1] = 60;
    noteOn.midiData[2] = 100;
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&noteOn);
    c.dispatch(effProcessEvents, 0, &events);
    c.dispatch(effProcessEvents, 0, &events);
    ASSERT_EQ(c.plugin().inputEventCount, 2);
    c.dispatch(effMainsChanged, 1);
    EXPECT_EQ(c.plugin().inputEventCount, 0);
}

TEST(ValueStore, DefaultsOutsideTheRangeStartAtTheEnds) {
    Created c(nullptr, makeRecorder);
    SlotRecorder& p = c.plugin();
    mpc::Parameter q;
    q.min = 0.0f;
    q.max = 10.0f;
    q.defaultValue = 25.0f;
    EXPECT_EQ(p.addParameter(q), 0);
    q.defaultValue = -3.0f;
    EXPECT_EQ(p.addParameter(q), 1);
    EXPECT_EQ(p.cellValue(0), 1.0f);
    EXPECT_EQ(p.cellValue(1), 0.0f);
    EXPECT_EQ(p.params.size(), p.paramValues.size());
}

struct WriteCase {
    const char* why;
    bool plain;  // through setParameterPlain, else setParameterNormalized
    int32_t index;
    float value;
    float cellAfter;  // the cell starts at 0.25
    bool reported;    // parameterChanged was called, with the stored value's plain form
};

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
        Created c(nullptr, makeWithFloat);
        SlotRecorder& p = c.plugin();
        p.writeCell(0, 0.25f);
        p.changes.clear();
        if (w.plain)
            p.setParameterPlain(w.index, w.value);
        else
            p.setParameterNormalized(w.index, w.value);
        EXPECT_EQ(p.cellValue(0), w.cellAfter) << w.why;
        const auto expected = w.reported
                                  ? std::vector<std::pair<int32_t, float>>{{0, p.plainValue(0)}}
                                  : std::vector<std::pair<int32_t, float>>{};
        EXPECT_EQ(p.changes, expected) << w.why;
    }
}

TEST(ValueStore, DisplayTextPrefersTheEffectsOwnText) {
    Created c(nullptr, makeWithFloat);
    SlotRecorder& p = c.plugin();
    p.setParameterPlain(0, -2.5f);
    EXPECT_EQ(p.displayText(0), "-2.50");
    p.customTextIndex = 0;
    EXPECT_EQ(p.displayText(0), "custom");
}

TEST(LogLine, WritesPrefixMessageAndNewlineToStandardError) {
    ::testing::internal::CaptureStderr();
    mpc::logLine("%d", 3);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[plugin] 3\n");
}

}  // namespace
