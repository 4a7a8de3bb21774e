// The real plug-in through our host at its boundary: the opcode table as Velmorax answers it,
// text to value on its parameters, pin and parameter properties, program selection and the
// block frame's host-visible behaviour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "boundary_cases.h"
#include "vendor_requests.h"
#include "vst_host.h"

namespace {

// Positions in the host's parameter list, only for those the tests address by name; others appear
// as bare numbers, such as 1 and 7 in ParameterTextsAndAutomation. Moving a parameter in the
// plug-in shifts these values.
enum : int32_t {
    kDry = 0,
    kSub1 = 2,
    kFilter = 5,
    kMode = 8,
    kOut = 9,
    kFreeze = 10,
    kDownInt = 15
};
// Valid indices run 0..15 for parameters and 0..16 for programs, so each constant also serves as
// the first index that must be refused.
constexpr int32_t kParams = 16;
constexpr int32_t kPrograms = 17;

class Boundary : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lib.ok()) << lib.error();
        ASSERT_TRUE(host.open(lib.entry()));
        // Opening already logs the plug-in's version query. Without this clear, every later check
        // that the host was not called would fail.
        host.calls.clear();
    }
    // The buffer is filled with 0x5A and has no terminator, so an opcode that writes nothing comes
    // back as 80 such characters instead of an empty string. strnlen keeps the read inside the
    // buffer in that case.
    std::string textOf(int32_t opcode, int32_t index = 0) {
        char buffer[80];
        std::memset(buffer, 0x5A, sizeof buffer);
        host.dispatch(opcode, index, 0, buffer);
        return std::string(buffer, strnlen(buffer, sizeof buffer));
    }
    intptr_t toValue(int32_t index, const char* text) {
        return host.dispatch(effString2Parameter, index, 0, const_cast<char*>(text));
    }
    // Indices stay in call order and repeats are kept, so comparing with a list also checks the
    // order and that nothing is reported twice.
    std::vector<int32_t> automatedIndices() const {
        std::vector<int32_t> out;
        for (const vhost::HostCall& c : host.calls)
            if (c.opcode == audioMasterAutomate) out.push_back(c.index);
        return out;
    }

    // Declared before host, so it is destroyed after it: the plug-in's code must stay loaded as
    // long as an instance of it exists.
    vhost::Library lib{VELMORAX_PLUGIN_PATH};
    vhost::Instance host;
};

TEST_F(Boundary, IdentityAndCapabilityAnswers) {
    const struct {
        int32_t opcode;
        intptr_t value;
        intptr_t expected;
    } cases[] = {
        {effOpen, 0, 0},
        {-1, 0, 0},
        {80, 0, 0},
        {effGetPlugCategory, 0, kPlugCategEffect},
        {effGetVendorVersion, 0, 2000},
        {effGetVstVersion, 0, 2400},
        {effGetTailSize, 0, 4096},
        {effGetNumMidiInputChannels, 0, 0},
        {effGetNumMidiOutputChannels, 0, 0},
        {effSetProcessPrecision, kVstProcessPrecision32, 1},
        {effSetProcessPrecision, kVstProcessPrecision64, 0},
        {effGetProgram, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host.dispatch(c.opcode, 0, c.value), c.expected) << "opcode " << c.opcode;
    EXPECT_EQ(textOf(effGetEffectName), "Velmorax");
    EXPECT_EQ(textOf(effGetProductString), "Velmorax");
    EXPECT_EQ(textOf(effGetVendorString), "KAVO318");

    // Three answers are possible: 1 for yes, -1 for no and 0 for an unknown string. The last row
    // differs from the first only in its capital R and gets 0 instead of -1, so matching is
    // case-sensitive.
    const std::pair<const char*, intptr_t> canDo[] = {
        {"receiveVstEvents", -1},  {"receiveVstMidiEvent", -1},
        {"sendVstEvents", -1},     {"sendVstMidiEvent", -1},
        {"receiveVstTimeInfo", 1}, {"MPE", 0},
        {"mpcMPESettings", 0},     {"bypass", -1},
        {"offline", -1},           {"somethingElse", 0},
        {"ReceiveVstEvents", 0},
    };
    for (const auto& [text, answer] : canDo)
        EXPECT_EQ(host.dispatch(effCanDo, 0, 0, const_cast<char*>(text)), answer) << text;
    // None of the queries above may call back into the host.
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(Boundary, ParameterTextsAndAutomation) {
    EXPECT_EQ(textOf(effGetParamName, 1), "-2 Oct");
    EXPECT_EQ(textOf(effGetParamLabel, 7), "cents");
    EXPECT_EQ(textOf(effGetParamDisplay, kFilter), "12000");
    EXPECT_EQ(textOf(effGetParamDisplay, kMode), "Smooth");
    EXPECT_EQ(host.dispatch(effCanBeAutomated, kDry), 1);
    EXPECT_EQ(host.dispatch(effCanBeAutomated, kFreeze), 0);
    EXPECT_EQ(host.dispatch(effCanBeAutomated, kParams), 0);
    EXPECT_EQ(textOf(effGetParamName, kParams), std::string(80, 0x5A))
        << "an invalid index writes nothing";
}

// Every parameter's plain value, through the bulk vendor request.
std::vector<float> plainValues(vhost::Instance& instance) {
    // The request carries no length, only the selector and the pointer, so the buffer must have
    // room for one float per parameter: 16 floats, 64 bytes.
    std::vector<float> plain(kParams);
    instance.dispatch(effVendorSpecific, mpc::kDescriptorRequest, mpc::kSelectorGetPlain,
                      plain.data());
    return plain;
}

// Translates the shared table's targets into this plug-in's indices. The order is mode, freeze,
// filter, and a swap would still compile.
constexpr cases::TextTargetIndices kTextTargets{kMode, kFreeze, kFilter};

TEST_F(Boundary, TextToValueOnModeFreezeAndFilter) {
    for (const cases::TextToValue& c : cases::kTextToValue) {
        const int32_t index = kTextTargets.of(c.target);
        // A new instance for each row keeps a value set by one row from becoming the starting
        // value of the next.
        vhost::Instance fresh;
        ASSERT_TRUE(fresh.open(lib.entry()));
        const std::vector<float> before = plainValues(fresh);
        EXPECT_EQ(fresh.dispatch(effString2Parameter, index, 0, const_cast<char*>(c.text)),
                  c.answer)
            << c.why << ": \"" << c.text << "\"";
        // NaN in the table marks text that must leave the parameter alone, so the value read
        // beforehand is expected instead. NaN itself could never compare equal.
        const float want = std::isnan(c.plain) ? before[static_cast<size_t>(index)] : c.plain;
        EXPECT_FLOAT_EQ(plainValues(fresh)[static_cast<size_t>(index)], want)
            << c.why << ": \"" << c.text << "\"";
        // The single logged call is the version query from opening; setting a value from text must
        // not report automation.
        EXPECT_TRUE(fresh.calls.size() == 1 && fresh.calls[0].opcode == audioMasterVersion)
            << c.why << ": the host is called back";
    }
    // Text is given in plain units but getParameter returns the normalized value, so 20000, the
    // top of the filter's range, reads back as 1.0.
    EXPECT_EQ(toValue(kFilter, "20000"), 1);
    EXPECT_EQ(host.getParameter(kFilter), 1.0f);
}

TEST_F(Boundary, PinAndParameterProperties) {
    const auto& pins = cases::kStereoPins;
    for (const auto& p : pins) {
        VstPinProperties pin;
        // The fill makes any field the plug-in leaves unwritten show up as a wrong value rather
        // than as a lucky zero.
        std::memset(&pin, 0x5A, sizeof pin);
        ASSERT_EQ(host.dispatch(p.opcode, p.index, 0, &pin), 1) << p.label;
        EXPECT_STREQ(pin.label, p.label);
        EXPECT_STREQ(pin.shortLabel, p.shortLabel);
        EXPECT_EQ(pin.flags, p.flags) << p.label;
        EXPECT_EQ(pin.arrangementType, 0) << p.label;
    }
    VstPinProperties pin;
    // The pins are 0 and 1 in each direction, so 2 is the first index past the end.
    EXPECT_EQ(host.dispatch(effGetInputProperties, 2, 0, &pin), 0);
    EXPECT_EQ(host.dispatch(effGetOutputProperties, 2, 0, &pin), 0);

    // Short labels are the full ones cut to seven characters: "Down Interval" becomes "Down In"
    // and "(unused)" loses its bracket. The two-way choices, kMode and kDownInt, report an integer
    // range of 0..1 with step 1, while the others leave range and step at zero.
    const struct {
        int32_t index;
        int32_t flags, minInteger, maxInteger, step;
        const char* label;
        const char* shortLabel;
    } params[] = {
        {kMode, 0x0A, 0, 1, 1, "Mode", "Mode"},
        {kFreeze, 0x01, 0, 0, 0, "(unused)", "(unused"},
        {kOut, 0, 0, 0, 0, "Output", "Output"},
        {kDownInt, 0x0A, 0, 1, 1, "Down Interval", "Down In"},
    };
    for (const auto& p : params) {
        VstParameterProperties props;
        std::memset(&props, 0x5A, sizeof props);
        ASSERT_EQ(host.dispatch(effGetParameterProperties, p.index, 0, &props), 1) << p.label;
        EXPECT_EQ(props.flags, p.flags) << p.label;
        EXPECT_EQ(props.minInteger, p.minInteger) << p.label;
        EXPECT_EQ(props.maxInteger, p.maxInteger) << p.label;
        EXPECT_EQ(props.stepInteger, p.step) << p.label;
        EXPECT_EQ(props.largeStepInteger, p.step) << p.label;
        EXPECT_EQ(props.stepFloat, 0.0f) << p.label;
        EXPECT_EQ(props.category, 0) << p.label;
        EXPECT_STREQ(props.label, p.label);
        EXPECT_STREQ(props.shortLabel, p.shortLabel);
    }
    VstParameterProperties props;
    EXPECT_EQ(host.dispatch(effGetParameterProperties, kParams, 0, &props), 0);
}

TEST_F(Boundary, ProgramSelectionTellsTheHostWhatChanged) {
    EXPECT_EQ(textOf(effGetProgramName), "Sub Layer");
    EXPECT_EQ(textOf(effGetProgramNameIndexed, 14), "Tight Sub");
    // A null buffer is allowed here: the answer still tells whether the program exists, 1 for
    // index 16 and 0 for 17.
    EXPECT_EQ(host.dispatch(effGetProgramNameIndexed, kPrograms - 1, 0, nullptr), 1);
    EXPECT_EQ(host.dispatch(effGetProgramNameIndexed, kPrograms, 0, nullptr), 0);

    host.dispatch(effSetProgram, 0, 14);  // "Tight Sub": sub1 60 -> 40, mode Smooth -> Tight
    EXPECT_EQ(host.dispatch(effGetProgram), 14);
    // Only parameters whose value differs from the previous program are reported, in index order:
    // 2, then 8.
    EXPECT_EQ(automatedIndices(), (std::vector<int32_t>{kSub1, kMode}));
    EXPECT_EQ(host.countCalls(audioMasterUpdateDisplay), 1);
    EXPECT_EQ(textOf(effGetParamDisplay, kMode), "Tight");

    host.calls.clear();
    host.dispatch(effSetProgram, 0, 14);  // the same values again: nothing to automate
    EXPECT_TRUE(automatedIndices().empty());
    // The display update comes with every valid selection, even when no parameter moved.
    EXPECT_EQ(host.countCalls(audioMasterUpdateDisplay), 1);

    host.calls.clear();
    // One past the end, negative and far out: each must leave program 14 selected and the host
    // uncalled.
    for (intptr_t bad : {intptr_t{kPrograms}, intptr_t{-1}, intptr_t{1000}})
        host.dispatch(effSetProgram, 0, bad);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(host.dispatch(effGetProgram), 14);
}

TEST_F(Boundary, ParameterEntries) {
    // Values above 1 are clamped, so 1.5 is stored as 1.0. Writes to a bad index are dropped and
    // reads from one give 0. The host made these changes itself, so none is reported back to it.
    host.setParameter(kOut, 1.5f);
    EXPECT_EQ(host.getParameter(kOut), 1.0f);
    host.setParameter(-1, 0.25f);
    host.setParameter(kParams, 0.25f);
    EXPECT_EQ(host.getParameter(kParams), 0.0f);
    EXPECT_EQ(host.getParameter(-1), 0.0f);
    EXPECT_TRUE(host.calls.empty());
}

// One stereo block with the same sine in both channels. outputMarker prefills the outputs so that
// untouched samples can be recognised. The pointer arrays refer to this object's own vectors, so a
// copied Block would still point into the original, and the vectors must not be resized.
struct Block {
    explicit Block(int32_t n, float outputMarker = 0.0f)
        : in(2, std::vector<float>(static_cast<std::size_t>(n))),
          out(2, std::vector<float>(static_cast<std::size_t>(n), outputMarker)) {
        for (int32_t i = 0; i < n; ++i)
            in[0][static_cast<std::size_t>(i)] = in[1][static_cast<std::size_t>(i)] =
                0.5f * std::sin(0.031f * static_cast<float>(i));
        for (int c = 0; c < 2; ++c) {
            inputs[c] = in[static_cast<std::size_t>(c)].data();
            outputs[c] = out[static_cast<std::size_t>(c)].data();
        }
    }
    std::vector<std::vector<float>> in, out;
    float* inputs[2];
    float* outputs[2];
};

TEST_F(Boundary, EmptyBlocksTouchNothing) {
    Block b(16, 7.0f);
    // Zero and negative lengths must return before anything is written, and before the transport
    // request that a normal block makes.
    for (int32_t frames : {0, -16}) host.processReplacing(b.inputs, b.outputs, frames);
    EXPECT_EQ(b.out[0], std::vector<float>(16, 7.0f));
    EXPECT_EQ(b.out[1], std::vector<float>(16, 7.0f));
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(Boundary, EveryBlockAsksForTheTransport) {
    host.start(48000.0, 64);
    // Drops whatever starting the plug-in logged, so the count below covers just the three blocks.
    host.calls.clear();
    Block b(64);
    for (int k = 0; k < 3; ++k) host.processReplacing(b.inputs, b.outputs, 64);
    ASSERT_EQ(host.countCalls(audioMasterGetTime), 3);
    // Walks the whole log, so a call of another kind during processing fails the test too.
    for (const vhost::HostCall& c : host.calls) {
        EXPECT_EQ(c.opcode, audioMasterGetTime);
        EXPECT_EQ(c.value, 0x3E00);
    }
}

// A host that hands one buffer for both output channels hears the same level as with two.
TEST_F(Boundary, SharedOutputBufferIsScaledOnce) {
    constexpr int32_t n = 512;
    vhost::Instance shared;
    ASSERT_TRUE(shared.open(lib.entry()));
    host.start(44100.0, n);
    // Both instances need the same rate, block size and history, because their outputs are
    // compared bit for bit over four blocks.
    shared.start(44100.0, n);
    float peak = 0.0f;
    for (int k = 0; k < 4; ++k) {
        Block separate(n), one(n);
        // Both channels now write to one.out[0]. Scaling once per channel pointer would apply the
        // output level to that buffer twice.
        one.outputs[1] = one.outputs[0];
        host.processReplacing(separate.inputs, separate.outputs, n);
        shared.processReplacing(one.inputs, one.outputs, n);
        // The shared buffer can hold only one channel's result, so comparing it with the left one
        // is fair only if both channels are equal.
        ASSERT_EQ(separate.out[0], separate.out[1]) << "identical inputs give identical channels";
        ASSERT_EQ(one.out[0], separate.out[0]) << "block " << k;
        // A plain comparison: the cross compiler's vectoriser fails on an fmax reduction here.
        for (float x : one.out[0])
            if (std::fabs(x) > peak) peak = std::fabs(x);
    }
    // Two silent outputs would also compare equal, so the test demands an audible peak.
    EXPECT_GT(peak, 0.1f) << "the comparison needs signal";
}

}  // namespace
