/*
 * Checks what a host can read from a freshly built Velmorax: its parameter table, identity values,
 * factory programs and output scale, without processing audio. The tests compare the engine with
 * two hand-written tables. A row's position in kParams is the parameter index that kPrograms uses
 * in its settings. The kParams defaults also fill in whatever a program leaves unset, so changing
 * one default changes the expected values of every program that does not override it. Each test
 * builds its own instance, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "float_bits.h"
#include "plugin_internals.h"
#include "velmorax.h"

namespace {

using mpc::ParamKind;

struct ParamRow {
    const char* id;
    const char* name;
    const char* unit;
    ParamKind kind;
    // Plain units. Bool and Choice rows run from 0 to 1, the value being the state or the position
    // in choices.
    float min, max, defaultValue;
    bool log;
    int32_t decimals;
    // False for exactly the four rows named "(unused)", which still keep their positions so that
    // later indices hold.
    bool automatable;
    // Empty unless kind is Choice.
    std::vector<std::string> choices;
};

// The host-visible table: index is the row number.
const ParamRow kParams[] = {
    {"dry", "Dry", "%", ParamKind::Float, 0, 100, 100, false, 0, true, {}},
    {"sub2", "-2 Oct", "%", ParamKind::Float, 0, 100, 0, false, 0, true, {}},
    {"sub1", "-1 Oct", "%", ParamKind::Float, 0, 100, 60, false, 0, true, {}},
    {"up1", "+1 Oct", "%", ParamKind::Float, 0, 100, 0, false, 0, true, {}},
    {"up2", "+2 Oct", "%", ParamKind::Float, 0, 100, 0, false, 0, true, {}},
    {"filter", "Filter", "Hz", ParamKind::Float, 150, 12000, 12000, true, 0, true, {}},
    {"attack", "Attack", "%", ParamKind::Float, 0, 100, 0, false, 0, true, {}},
    {"detune", "Detune", "cents", ParamKind::Float, 0, 50, 0, false, 0, true, {}},
    {"mode", "Mode", "", ParamKind::Choice, 0, 1, 0, false, 2, true, {"Smooth", "Tight"}},
    {"out", "Output", "dB", ParamKind::Float, -24, 12, 0, false, 1, true, {}},
    {"freeze", "(unused)", "", ParamKind::Bool, 0, 1, 0, false, 2, false, {}},
    {"fzmode", "(unused)", "", ParamKind::Choice, 0, 1, 0, false, 2, false, {"-", "-"}},
    {"release", "(unused)", "", ParamKind::Float, 0, 100, 0, false, 0, false, {}},
    {"fzlevel", "(unused)", "", ParamKind::Float, 0, 100, 0, false, 0, false, {}},
    {"up1int", "Up Interval", "", ParamKind::Choice, 0, 1, 0, false, 2, true, {"Octave", "Fifth"}},
    {"dn1int",
     "Down Interval",
     "",
     ParamKind::Choice,
     0,
     1,
     0,
     false,
     2,
     true,
     {"Octave", "Fourth"}},
};

TEST(VelmoraxParameters, TableInDeclarationOrder) {
    Velmorax fx;
    // Asserted rather than expected: a shorter table would be indexed past its end below.
    ASSERT_EQ(fx.numParams(), 16);
    for (int32_t i = 0; i < 16; ++i) {
        const ParamRow& want = kParams[i];
        const mpc::Parameter& p = fx.params()[static_cast<size_t>(i)];
        SCOPED_TRACE(want.id);
        EXPECT_EQ(p.id, want.id);
        EXPECT_EQ(p.name, want.name);
        EXPECT_EQ(p.unit, want.unit);
        EXPECT_EQ(p.kind, want.kind);
        EXPECT_EQ(p.min, want.min);
        EXPECT_EQ(p.max, want.max);
        EXPECT_EQ(p.defaultValue, want.defaultValue);
        // No column in ParamRow, because every parameter has skew 1, including the logarithmic
        // filter.
        EXPECT_EQ(p.skew, 1.0f);
        EXPECT_EQ(p.log, want.log);
        EXPECT_EQ(p.decimals, want.decimals);
        EXPECT_EQ(p.automatable, want.automatable);
        EXPECT_EQ(p.choices, want.choices);
        // The cell starts at the default, read back through the chain's own mapping.
        EXPECT_NEAR(fx.plainValue(i), want.defaultValue, 1e-6f * (want.max - want.min));
    }
}

TEST(VelmoraxParameters, Identity) {
    Velmorax fx;
    EXPECT_STREQ(fx.name(), "Velmorax");
    EXPECT_STREQ(fx.vendor(), "KAVO318");
    EXPECT_EQ(fx.uniqueId(), 0x566C6D78);  // 'V' 'l' 'm' 'x', first character highest
    EXPECT_EQ(fx.version(), 2000);
    EXPECT_FALSE(fx.isInstrument());
    EXPECT_EQ(fx.numInputs(), 2);
    EXPECT_EQ(fx.numOutputs(), 2);
    EXPECT_EQ(fx.initialDelay(), 0);
    EXPECT_EQ(fx.tailSize(), 4096);
    EXPECT_EQ(fx.hostSampleRate(), 44100.0);
    EXPECT_EQ(fx.maxBlockSize(), 128);
    // Construction already reports a rate and a block size, but does not prepare the engine.
    EXPECT_FALSE(mpc::PluginInternals::prepared(fx));
    EXPECT_EQ(fx.currentProgram(), 0);
}

TEST(VelmoraxParameters, CountCheckWarnsOnlyOnMismatch) {
    // Capture begins before the constructor runs, so a warning printed during construction would
    // be caught.
    testing::internal::CaptureStderr();
    Velmorax fx;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // One too few and one too many both warn, so a check for only one direction would fail here.
    const std::pair<int32_t, const char*> rows[] = {
        {16, ""},
        {15, "[plugin] Velmorax: parameter count mismatch\n"},
        {17, "[plugin] Velmorax: parameter count mismatch\n"},
    };
    for (const auto& [count, expected] : rows) {
        testing::internal::CaptureStderr();
        // Called directly to reach the mismatch branch without an engine that has a wrong table.
        // Reading the captured text ends the capture, hence a new one for each row.
        checkParameterCount(count);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected) << count;
    }
}

struct ProgramRow {
    const char* name;
    // Pairs of parameter index and plain value, in any order.
    std::vector<std::pair<int32_t, float>> settings;  // everything else at its default
};

// Row order is the program number, so inserting a row shifts every later program.
const ProgramRow kPrograms[] = {
    {"Sub Layer", {}},  // sub1 = 60 is the default
    {"Deep Sub", {{2, 0}, {1, 75}, {5, 900}}},
    {"Sub Stack", {{2, 55}, {1, 55}, {5, 2400}}},
    {"Octave Up", {{3, 55}, {2, 0}}},
    {"Classic 3 Oct", {{3, 50}}},
    {"Big Lead", {{2, 65}, {3, 28}, {7, 8}, {8, 1}}},
    {"Huge Chords", {{2, 55}, {3, 40}, {1, 30}, {5, 5200}, {7, 6}}},
    {"Organ Shimmer", {{0, 90}, {2, 0}, {3, 55}, {4, 40}, {6, 45}, {5, 6500}}},
    {"Sky High", {{0, 70}, {2, 0}, {3, 50}, {4, 60}, {6, 60}, {7, 10}}},
    {"EP Doubler", {{2, 40}, {3, 35}, {5, 4200}, {6, 15}}},
    {"Slow Swell Pad", {{0, 80}, {3, 55}, {6, 85}, {7, 7}}},
    {"Sub Only", {{0, 0}, {2, 85}, {5, 1500}}},  // no dry signal at all
    {"Wide Detuned", {{2, 50}, {3, 50}, {7, 22}}},
    {"Choir Stack", {{2, 50}, {3, 45}, {6, 50}, {7, 9}}},
    {"Tight Sub", {{2, 40}, {8, 1}}},  // dry 100 and filter 12000 stay at their defaults
    {"Fourth Down", {{15, 1}, {5, 5200}}},
    {"Fifth Stack", {{2, 50}, {3, 50}, {14, 1}, {5, 5200}}},
};

TEST(VelmoraxParameters, FactoryProgramsHoldDefaultsAndTheirSettings) {
    Velmorax fx;
    ASSERT_EQ(fx.numPrograms(), 17);
    for (size_t n = 0; n < 17; ++n) {
        const ProgramRow& want = kPrograms[n];
        const mpc::Program& program = fx.programs()[n];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(program.name, want.name);
        std::vector<float> expected;
        // Start from all 16 defaults, then overwrite. "Deep Sub" sets 2 to 0, 1 to 75 and 5 to
        // 900, giving 100, 75, 0, 0, 0, 900 and then the remaining defaults.
        for (const ParamRow& p : kParams) expected.push_back(p.defaultValue);
        for (const auto& [index, value] : want.settings)
            expected[static_cast<size_t>(index)] = value;
        // Compares length and exact values, so a program that stores too few values fails too.
        EXPECT_EQ(program.values, expected);
    }
}

TEST(VelmoraxParameters, OutputScaleIsTheDocumentedFloat) {
    Velmorax fx;
    const float scale = fx.outputScale();
    // Pins the exact bit pattern, since the float comparison below tolerates a difference of a few
    // units in the last place.
    EXPECT_EQ(testfx::bitsOf(scale), 0x3F3328B7u);
    EXPECT_FLOAT_EQ(scale, 0.69984f);
}

}  // namespace
