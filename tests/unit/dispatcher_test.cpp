// The dispatcher and the parameter entries on probe effects: the opcode table, bounded copies,
// text to value for each kind, pin and parameter properties, and the refusals.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "boundary_cases.h"
#include "comma_locale.h"
#include "plugin_internals.h"
#include "probe_plugin.h"
#include "vst2_binding.h"

namespace {

using probe::ProbePlugin;

constexpr char kMarker = 0x5A;
const std::string kForty = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";  // 40 characters

// A host buffer prefilled with a marker byte, to see exactly which bytes a call wrote.
struct MarkedBuffer {
    char bytes[160];
    MarkedBuffer() { std::memset(bytes, kMarker, sizeof bytes); }
    // Bytes up to and including the last one that changed.
    std::size_t written() const {
        std::size_t n = sizeof bytes;
        while (n > 0 && bytes[n - 1] == kMarker) --n;
        return n;
    }
    std::string text() const { return std::string(bytes, strnlen(bytes, sizeof bytes)); }
};

// The parameters named as the effect names them, plus an Int and some long texts.
enum Param : int32_t { kMode, kFreeze, kFilter, kSteps, kLong, kOut, kCount };

void declareParameters(ProbePlugin& p) {
    p.addParameter(mpc::makeChoiceParameter("mode", "Mode", {"Smooth", "Tight"}, 0));
    mpc::Parameter freeze = probe::boolParam("freeze", false);
    freeze.automatable = false;
    p.addParameter(freeze);
    mpc::Parameter filter = probe::floatParam("filter", 150.0f, 12000.0f, 12000.0f);
    filter.unit = "Hz";
    p.addParameter(filter);
    p.addParameter(probe::intParam("steps", -3.7f, 9.9f, 0.0f));
    mpc::Parameter longTexts = probe::floatParam("long", 0.0f, 1.0f, 0.5f);
    longTexts.name = kForty;
    longTexts.unit = kForty;
    longTexts.decimals = 40;  // "0.5000..." with 40 decimals
    p.addParameter(longTexts);
    p.addParameter(probe::floatParam("out", -24.0f, 12.0f, 0.0f));
}

class Dispatcher : public ::testing::Test {
protected:
    void SetUp() override { open(); }
    void open(const std::function<void(ProbePlugin&)>& extra = nullptr) {
        fx = &probe::openProbe(host, [&](ProbePlugin& p) {
            p.setName("Probe");
            p.setVendor("Maker");
            p.setVersion(2000);
            p.setTailSize(4096);
            declareParameters(p);
            if (extra) extra(p);
        });
        host.calls.clear();
    }
    intptr_t text(int32_t opcode, int32_t index, MarkedBuffer& buffer) {
        return host.dispatch(opcode, index, 0, buffer.bytes);
    }

    vhost::Instance host;
    ProbePlugin* fx = nullptr;
};

TEST(CopyString, CopiesAtMostTheLimitThenOneNul) {
    const struct {
        const char* source;
        std::size_t limit;
        const char* expected;
        std::size_t written;
    } cases[] = {
        {"Velmorax", 4, "Velm", 5},
        {"Velmorax", 8, "Velmorax", 9},
        {"Velmorax", 64, "Velmorax", 9},  // stops at the source's NUL
        {"", 8, "", 1},
        {nullptr, 8, "", 1},  // a missing text reads as empty
        {"abc", 0, "", 1},
    };
    for (const auto& c : cases) {
        MarkedBuffer b;
        mpc::vst2::copyString(b.bytes, c.source, c.limit);
        EXPECT_EQ(b.text(), c.expected);
        EXPECT_EQ(b.written(), c.written)
            << (c.source ? c.source : "(null)") << " limit " << c.limit;
    }
}

TEST(DispatcherRecord, WithoutObjectEveryEntryAnswersZero) {
    vhost::Instance host;
    probe::openProbe(host, declareParameters);
    AEffect orphan = *host.effect();
    orphan.object = nullptr;
    for (int32_t opcode = -2; opcode <= 100; ++opcode) {
        MarkedBuffer b;
        EXPECT_EQ(mpc::vst2::vstDispatcher(&orphan, opcode, 0, 1, b.bytes, 1.0f), 0) << opcode;
        EXPECT_EQ(b.written(), 0u) << opcode;
    }
    EXPECT_EQ(mpc::vst2::vstDispatcher(nullptr, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
    mpc::vst2::vstSetParameter(&orphan, 0, 1.0f);
    EXPECT_EQ(mpc::vst2::vstGetParameter(&orphan, 0), 0.0f);
    EXPECT_EQ(host.getParameter(0), 0.0f) << "the orphan's calls reached the instance";
}

TEST_F(Dispatcher, OpcodeTableAnswers) {
    char sink[64];
    const struct {
        int32_t opcode;
        int32_t index;
        intptr_t value;
        void* ptr;
        intptr_t expected;
        const char* why;
    } cases[] = {
        {effOpen, 0, 0, nullptr, 0, "effOpen is not answered"},
        {-1, 0, 0, nullptr, 0, "negative opcode"},
        {std::numeric_limits<int32_t>::min(), 0, 0, nullptr, 0, "most negative opcode"},
        {80, 0, 0, nullptr, 0, "first opcode past the table"},
        {1000, 0, 0, nullptr, 0, "far past the table"},
        {effSetProgramName, 0, 0, sink, 0, "programs cannot be renamed"},
        {effEditOpen, 0, 0, nullptr, 0, "no editor"},
        {effSetBypass, 0, 1, nullptr, 0, "no self-bypass"},
        {effIdle, 0, 0, nullptr, 0, "nothing to idle"},
        {effStartProcess, 0, 0, nullptr, 0, "not answered"},
        {effGetProgram, 0, 0, nullptr, 0, "program 0 at construction"},
        {effGetPlugCategory, 0, 0, nullptr, kPlugCategEffect, "an effect"},
        {effGetVendorVersion, 0, 0, nullptr, 2000, "the plug-in's version"},
        {effGetTailSize, 0, 0, nullptr, 4096, "the plug-in's tail"},
        {effGetVstVersion, 0, 0, nullptr, 2400, "interface version"},
        {effSetProcessPrecision, 0, kVstProcessPrecision32, nullptr, 1, "single precision"},
        {effSetProcessPrecision, 0, kVstProcessPrecision64, nullptr, 0, "no double precision"},
        {effGetNumMidiInputChannels, 0, 0, nullptr, 0, "no MIDI input"},
        {effGetNumMidiOutputChannels, 0, 0, nullptr, 0, "no MIDI output"},
        {effGetEffectName, 0, 0, nullptr, 1, "identity texts answer 1 for a null ptr"},
        {effGetVendorString, 0, 0, nullptr, 1, "identity texts answer 1 for a null ptr"},
        {effGetProductString, 0, 0, nullptr, 1, "identity texts answer 1 for a null ptr"},
        {effGetParamName, 0, 0, sink, 0, "parameter texts answer 0 even when written"},
        {effGetParamLabel, kFilter, 0, sink, 0, "parameter texts answer 0 even when written"},
        {effGetParamDisplay, 0, 0, sink, 0, "parameter texts answer 0 even when written"},
        {effGetProgramName, 0, 0, sink, 0, "answers 0 even when written"},
        {effCanBeAutomated, kMode, 0, nullptr, 1, "automatable"},
        {effCanBeAutomated, kFreeze, 0, nullptr, 0, "not automatable"},
        {effCanBeAutomated, kCount, 0, nullptr, 0, "invalid index"},
        {effCanBeAutomated, -1, 0, nullptr, 0, "invalid index"},
        {effCanDo, 0, 0, nullptr, 0, "canDo without text"},
        {effString2Parameter, kFilter, 0, nullptr, 0, "no text"},
        {effGetChunk, 0, 0, nullptr, 0, "no place to store the pointer: no chunk built"},
        {effProcessEvents, 0, 0, nullptr, 1, "always 1"},
        {effVendorSpecific, 0x12345678, 1, sink, 0, "unknown vendor index"},
        {effVendorSpecific, 0, 1, sink, 0, "unknown vendor index"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host.dispatch(c.opcode, c.index, c.value, c.ptr), c.expected)
            << "opcode " << c.opcode << ": " << c.why;
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(Dispatcher, MidiAndCategoryAnswersFollowTheDeclaredRoles) {
    const struct {
        const char* why;
        bool instrument, receives, sends;
        intptr_t category, midiIn, midiOut;
    } cases[] = {
        {"instrument", true, false, false, kPlugCategSynth, 16, 0},
        {"effect receiving MIDI", false, true, false, kPlugCategEffect, 16, 0},
        {"effect sending MIDI", false, false, true, kPlugCategEffect, 0, 16},
    };
    for (const auto& c : cases) {
        open([&](ProbePlugin& p) {
            p.setInstrument(c.instrument);
            p.setReceivesMidi(c.receives);
            p.setSendsMidi(c.sends);
        });
        EXPECT_EQ(host.dispatch(effGetPlugCategory), c.category) << c.why;
        EXPECT_EQ(host.dispatch(effGetNumMidiInputChannels), c.midiIn) << c.why;
        EXPECT_EQ(host.dispatch(effGetNumMidiOutputChannels), c.midiOut) << c.why;
    }
}

TEST_F(Dispatcher, CanDoAnswersByExactText) {
    struct Row {
        const char* text;
        intptr_t plain;  // this effect: no MIDI, no MPE
        intptr_t roles;  // receives and sends MIDI, MPE switch declared
    };
    const Row rows[] = {
        {"receiveVstEvents", -1, 1},  {"receiveVstMidiEvent", -1, 1},
        {"sendVstEvents", -1, 1},     {"sendVstMidiEvent", -1, 1},
        {"receiveVstTimeInfo", 1, 1}, {"MPE", 0, 1},
        {"mpcMPESettings", 0, 1},     {"bypass", -1, -1},
        {"offline", -1, -1},          {"ReceiveVstEvents", 0, 0},  // case matters
        {"receiveVstEvents ", 0, 0},  {"", 0, 0},
        {"sendVstTimeInfo", 0, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(host.dispatch(effCanDo, 0, 0, const_cast<char*>(r.text)), r.plain) << r.text;
    open([](ProbePlugin& p) {
        p.setReceivesMidi(true);
        p.setSendsMidi(true);
        p.setMpeSwitch(kFreeze);
    });
    for (const Row& r : rows)
        EXPECT_EQ(host.dispatch(effCanDo, 0, 0, const_cast<char*>(r.text)), r.roles) << r.text;
}

TEST_F(Dispatcher, TextsAreCutToTheirOpcodesLimits) {
    const std::string name70 = kForty + "0123456789012345678901234567890";
    const std::string program30 = kForty.substr(0, 30);
    open([&](ProbePlugin& p) {
        p.setName(kForty.c_str());
        p.setVendor(name70.c_str());
        p.addProgram(program30.c_str(), nullptr, 0);
        p.addProgram("Short", nullptr, 0);
    });
    const std::string display = fx->displayText(kLong);
    ASSERT_GT(display.size(), 31u);
    const struct {
        int32_t opcode;
        int32_t index;
        std::string expected;
        const char* why;
    } cases[] = {
        {effGetEffectName, 0, kForty.substr(0, 32), "effect name: 32 characters"},
        {effGetProductString, 0, kForty, "product string: all 40 and the NUL"},
        {effGetVendorString, 0, name70.substr(0, 64), "vendor: 64 characters"},
        {effGetParamName, kLong, kForty.substr(0, 31), "parameter name: 31 characters"},
        {effGetParamLabel, kLong, kForty.substr(0, 31), "unit: 31 characters"},
        {effGetParamDisplay, kLong, display.substr(0, 31), "display text: 31 characters"},
        {effGetParamLabel, kFilter, "Hz", "a short text stops at its NUL"},
        {effGetProgramName, 0, program30.substr(0, 24), "program name: 24 characters"},
        {effGetProgramNameIndexed, 0, program30.substr(0, 24), "indexed name: 24 characters"},
        {effGetProgramNameIndexed, 1, "Short", "indexed name of another program"},
    };
    for (const auto& c : cases) {
        MarkedBuffer b;
        text(c.opcode, c.index, b);
        EXPECT_EQ(b.text(), c.expected) << c.why;
        EXPECT_EQ(b.written(), c.expected.size() + 1) << c.why;
    }
}

TEST_F(Dispatcher, RefusedTextRequestsWriteNothing) {
    const struct {
        int32_t opcode;
        int32_t index;
        intptr_t expected;
    } cases[] = {
        {effGetParamName, -1, 0},           {effGetParamName, kCount, 0},
        {effGetParamLabel, -1, 0},          {effGetParamLabel, kCount, 0},
        {effGetParamDisplay, -1, 0},        {effGetParamDisplay, kCount, 0},
        {effGetProgramNameIndexed, -1, 0},  {effGetProgramNameIndexed, 1, 0},
        {effGetInputProperties, 2, 0},      {effGetInputProperties, -1, 0},
        {effGetOutputProperties, 2, 0},     {effGetParameterProperties, kCount, 0},
        {effGetParameterProperties, -1, 0}, {effString2Parameter, kCount, 0},
        {effString2Parameter, -1, 0},
    };
    for (const auto& c : cases) {
        MarkedBuffer b;
        std::strcpy(b.bytes, "1");  // a valid number for effString2Parameter
        EXPECT_EQ(text(c.opcode, c.index, b), c.expected) << c.opcode << " index " << c.index;
        EXPECT_EQ(b.written(), 2u) << c.opcode << " index " << c.index << " wrote";
    }
    // Null buffers: answered, nothing written anywhere. The display text is still built.
    for (int32_t opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay, effGetProgramName,
                           effGetProgramNameIndexed})
        EXPECT_EQ(host.dispatch(opcode, 0, 0, nullptr), opcode == effGetProgramNameIndexed ? 1 : 0);
}

TEST_F(Dispatcher, ProgramNameOutsideTheListIsEmpty) {
    open([](ProbePlugin& p) { p.addProgram("Only", nullptr, 0); });
    // Cannot happen through selection; the name still answers.
    mpc::PluginInternals::currentProgram(*fx) = 3;
    MarkedBuffer b;
    text(effGetProgramName, 0, b);
    EXPECT_EQ(b.written(), 1u);
    EXPECT_EQ(b.text(), "");
}

constexpr cases::TextTargetIndices kTextTargets{kMode, kFreeze, kFilter};

TEST_F(Dispatcher, TextToValueByKind) {
    struct Row {
        int32_t index;
        cases::TextToValue c;
    };
    std::vector<Row> rows;
    for (const cases::TextToValue& c : cases::kTextToValue)
        rows.push_back({kTextTargets.of(c.target), c});
    // The Int kind, which the effect itself does not use.
    rows.push_back({kSteps, {{}, "4.6", 1, 5.0f, "an Int takes the mapping's rounding"}});
    rows.push_back({kSteps, {{}, "x4", 0, cases::kUnchanged, "no number"}});
    for (const Row& row : rows) {
        const cases::TextToValue& c = row.c;
        open();
        const float before = fx->cellValue(row.index);
        fx->changes.clear();
        EXPECT_EQ(host.dispatch(effString2Parameter, row.index, 0, const_cast<char*>(c.text)),
                  c.answer)
            << c.why << ": \"" << c.text << "\"";
        if (std::isnan(c.plain)) {
            EXPECT_EQ(fx->cellValue(row.index), before) << c.why << ": \"" << c.text << "\"";
            EXPECT_TRUE(fx->changes.empty()) << c.why;
        } else {
            EXPECT_FLOAT_EQ(fx->plainValue(row.index), c.plain)
                << c.why << ": \"" << c.text << "\"";
            EXPECT_EQ(fx->changes.size(), 1u) << c.why;
        }
        EXPECT_TRUE(host.calls.empty()) << c.why << ": the host is not called back";
    }
}

TEST_F(Dispatcher, TextToValueIgnoresTheHostsLocale) {
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = testfx::decimalCommaLocale();
    if (comma == nullptr || std::setlocale(LC_NUMERIC, comma) == nullptr)
        GTEST_SKIP() << "no decimal-comma locale installed";
    const intptr_t answer =
        host.dispatch(effString2Parameter, kFilter, 0, const_cast<char*>("1000.5 Hz"));
    const float plain = fx->plainValue(kFilter);
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(answer, 1);
    EXPECT_FLOAT_EQ(plain, 1000.5f);
}

TEST_F(Dispatcher, PinPropertiesNameChannelsAndPairThem) {
    open([](ProbePlugin& p) { p.setNumOutputs(3); });
    std::vector<cases::PinCase> pins(std::begin(cases::kStereoPins), std::end(cases::kStereoPins));
    // An odd channel stands alone.
    pins.push_back({effGetOutputProperties, 2, "Out 3", "Out3", kVstPinIsActive});
    for (const auto& c : pins) {
        VstPinProperties pin;
        std::memset(&pin, kMarker, sizeof pin);
        ASSERT_EQ(host.dispatch(c.opcode, c.index, 0, &pin), 1) << c.label;
        EXPECT_STREQ(pin.label, c.label);
        EXPECT_STREQ(pin.shortLabel, c.shortLabel);
        EXPECT_EQ(pin.flags, c.flags) << c.label;
        VstPinProperties expected{};
        std::strcpy(expected.label, c.label);
        std::strcpy(expected.shortLabel, c.shortLabel);
        expected.flags = c.flags;
        EXPECT_EQ(std::memcmp(&pin, &expected, sizeof pin), 0) << c.label << ": stray bytes";
    }
    EXPECT_EQ(host.dispatch(effGetOutputProperties, 3), 0);
    EXPECT_EQ(host.dispatch(effGetInputProperties, 0, 0, nullptr), 0);
}

TEST_F(Dispatcher, ParameterPropertiesByKind) {
    const struct {
        int32_t index;
        int32_t flags;
        int32_t minInteger, maxInteger, step;
        const char* why;
    } cases[] = {
        {kMode, kVstParameterUsesIntegerMinMax | kVstParameterUsesIntStep, 0, 1, 1, "choice"},
        {kFreeze, kVstParameterIsSwitch, 0, 0, 0, "switch"},
        {kOut, 0, 0, 0, 0, "float: no flag, no integer fields"},
        {kSteps, kVstParameterUsesIntegerMinMax | kVstParameterUsesIntStep, -3, 9, 1,
         "int: range truncated toward zero"},
    };
    for (const auto& c : cases) {
        VstParameterProperties props;
        std::memset(&props, kMarker, sizeof props);
        ASSERT_EQ(host.dispatch(effGetParameterProperties, c.index, 0, &props), 1) << c.why;
        VstParameterProperties expected{};
        const std::string& name = fx->params()[static_cast<std::size_t>(c.index)].name;
        mpc::vst2::copyString(expected.label, name.c_str(), 63);
        mpc::vst2::copyString(expected.shortLabel, name.c_str(), 7);
        expected.flags = c.flags;
        expected.minInteger = c.minInteger;
        expected.maxInteger = c.maxInteger;
        expected.stepInteger = c.step;
        expected.largeStepInteger = c.step;
        EXPECT_EQ(std::memcmp(&props, &expected, sizeof props), 0) << c.why;
        EXPECT_EQ(props.flags, c.flags) << c.why;
        EXPECT_EQ(props.minInteger, c.minInteger) << c.why;
        EXPECT_EQ(props.maxInteger, c.maxInteger) << c.why;
    }
    VstParameterProperties props;
    ASSERT_EQ(host.dispatch(effGetParameterProperties, kLong, 0, &props), 1);
    EXPECT_EQ(std::string(props.label), kForty) << "label holds up to 63 characters";
    EXPECT_EQ(std::string(props.shortLabel), kForty.substr(0, 7));
    EXPECT_EQ(host.dispatch(effGetParameterProperties, 0, 0, nullptr), 0);
}

TEST_F(Dispatcher, ParameterEntriesClampAndRefuse) {
    const struct {
        int32_t index;
        float value;
        float stored;  // NaN: unchanged
        const char* why;
    } cases[] = {
        {kOut, 1.5f, 1.0f, "clamped to 1"},
        {kOut, -0.5f, 0.0f, "clamped to 0"},
        {kOut, 0.25f, 0.25f, "stored as given"},
        {kOut, std::numeric_limits<float>::quiet_NaN(), std::nanf(""), "NaN refused"},
    };
    for (const auto& c : cases) {
        open();
        const float before = fx->cellValue(c.index);
        host.setParameter(c.index, c.value);
        EXPECT_EQ(host.getParameter(c.index), std::isnan(c.stored) ? before : c.stored) << c.why;
    }
    open();
    std::vector<float> cells;
    for (int32_t i = 0; i < kCount; ++i) cells.push_back(fx->cellValue(i));
    for (int32_t bad : {-1, static_cast<int32_t>(kCount), std::numeric_limits<int32_t>::min()}) {
        host.setParameter(bad, 0.75f);
        EXPECT_EQ(host.getParameter(bad), 0.0f) << bad;
    }
    for (int32_t i = 0; i < kCount; ++i)
        EXPECT_EQ(fx->cellValue(i), cells[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(fx->changes.empty());
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(Dispatcher, SampleRateAndBlockSizeAreStoredUncheckedAndUnprepare) {
    host.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(fx->slots, (std::vector<std::string>{"prepare", "reset"}));
    host.dispatch(effMainsChanged, 0, 0);  // switching off does nothing
    EXPECT_EQ(fx->slots.size(), 2u);

    const float inf = std::numeric_limits<float>::infinity();
    for (float rate : {48000.0f, 0.0f, inf}) {
        mpc::PluginInternals::prepared(*fx) = true;
        EXPECT_EQ(host.dispatch(effSetSampleRate, 0, 0, nullptr, rate), 0);
        EXPECT_EQ(fx->hostSampleRate(), static_cast<double>(rate));
        EXPECT_FALSE(mpc::PluginInternals::prepared(*fx));
    }
    const intptr_t wide =
        sizeof(intptr_t) == 8 ? static_cast<intptr_t>((int64_t{1} << 32) + 64) : 64;
    const struct {
        intptr_t value;
        int32_t stored;
    } sizes[] = {{512, 512}, {0, 0}, {-7, -7}, {wide, 64}};
    for (const auto& s : sizes) {
        mpc::PluginInternals::prepared(*fx) = true;
        EXPECT_EQ(host.dispatch(effSetBlockSize, 0, s.value), 0);
        EXPECT_EQ(fx->maxBlockSize(), s.stored);
        EXPECT_FALSE(mpc::PluginInternals::prepared(*fx));
    }
}

TEST_F(Dispatcher, ExceptionsInsideAnOpcodeReachTheHostAsZero) {
    fx->throwInFormat = true;
    MarkedBuffer b;
    EXPECT_EQ(text(effGetParamDisplay, kOut, b), 0);
    EXPECT_EQ(b.written(), 0u);
    EXPECT_EQ(host.dispatch(effGetVstVersion), 2400) << "the instance still answers";
}

}  // namespace
