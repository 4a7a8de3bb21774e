// Program selection and names, through the dispatcher of a probe effect and our recording host.
#include <gtest/gtest.h>

#include <cstring>

#include "plugin_internals.h"
#include "probe_plugin.h"

namespace {

using probe::ProbePlugin;

// Four parameters: a float 0..10 (default 2), a choice of three, a float 150..12000, a switch.
void declareParameters(ProbePlugin& p) {
    // The order here fixes the indices 0 to 3 that the program settings, lock masks and checks
    // below rely on.
    p.addParameter(probe::floatParam("level", 0.0f, 10.0f, 2.0f));
    p.addParameter(mpc::makeChoiceParameter("shape", "Shape", {"A", "B", "C"}, 0));
    p.addParameter(probe::floatParam("cut", 150.0f, 12000.0f, 1000.0f));
    p.addParameter(probe::boolParam("hold", false));
}

// Each test gets a fresh recording host and opens its own effect in it. Tests drive the effect
// through host.dispatch and then look at two records: host.calls for what the effect told the
// host, and fx->changes for the writes that reached the parameters.
class Programs : public ::testing::Test {
protected:
    void open(const std::function<void(ProbePlugin&)>& setup) {
        fx = &probe::openProbe(host, setup);
        // Opening makes calls of its own, such as the version request. They are dropped so that
        // tests can expect an empty or exact list.
        host.calls.clear();
    }
    // Three programs: "Defaults" (no settings), "Some" (parameters 1 and 2 only), "Wild" (values
    // off the grid and out of range; parameter 0 set twice).
    void openThree() {
        open([](ProbePlugin& p) {
            declareParameters(p);
            p.addProgram("Defaults", nullptr, 0);
            // Each setting is a parameter index and a plain value. The array is gone once this
            // setup function returns, so addProgram has to take its own copy.
            const mpc::ParamSetting some[] = {{1, 2.0f}, {2, 5000.0f}};
            p.addProgram("Some", some, 2);
            const mpc::ParamSetting wild[] = {{0, 1.0f}, {1, 1.4f}, {2, 20000.0f}, {0, 7.5f}};
            p.addProgram("Wild", wild, 4);
        });
    }
    // Keeps the order of the calls, so a test can check the sequence within one opcode.
    std::vector<vhost::HostCall> callsOf(int32_t opcode) const {
        std::vector<vhost::HostCall> out;
        for (const vhost::HostCall& c : host.calls)
            if (c.opcode == opcode) out.push_back(c);
        return out;
    }
    std::string programName() {
        char text[64];
        // The # fill makes sure that the zero ending the name comes from the effect and not from a
        // buffer that was already clear.
        std::memset(text, '#', sizeof text);
        host.dispatch(effGetProgramName, 0, 0, text);
        return text;
    }

    vhost::Instance host;
    // Points at the plug-in currently open in host and is replaced whenever a test opens another
    // one.
    ProbePlugin* fx = nullptr;
};

// The one program reported here is just a name with no values behind it. Selecting it, even by its
// valid index 0, must therefore write no parameter, request no reset and make no host call.
TEST_F(Programs, WithoutProgramsTheHostSeesOneCalledDefault) {
    open(declareParameters);
    EXPECT_EQ(host.effect()->numPrograms, 1);
    EXPECT_EQ(programName(), "Default");
    char text[32] = {};
    EXPECT_EQ(host.dispatch(effGetProgramNameIndexed, 0, 0, text), 1);
    EXPECT_STREQ(text, "Default");
    EXPECT_EQ(host.dispatch(effGetProgramNameIndexed, 1, 0, text), 0);
    for (intptr_t p : {intptr_t{0}, intptr_t{1}, intptr_t{-1}}) {
        host.dispatch(effSetProgram, 0, p);
        EXPECT_TRUE(host.calls.empty()) << "program " << p;
        EXPECT_FALSE(mpc::PluginInternals::resetPending(*fx).load());
        EXPECT_TRUE(fx->changes.empty());
    }
}

TEST_F(Programs, AnOutOfRangeProgramChangesNothing) {
    openThree();
    // Starts from program 1 rather than 0, so that a fall back to the first program would show.
    // The three lines after it clear the traces of this valid selection.
    host.dispatch(effSetProgram, 0, 1);
    mpc::PluginInternals::resetPending(*fx).store(false);
    host.calls.clear();
    fx->changes.clear();
    // The low 32 bits of 2^32 + 5 are 5: still out of range (only where value is 64 bits wide).
    const intptr_t high = sizeof(intptr_t) == 8 ? static_cast<intptr_t>((int64_t{1} << 32) + 5) : 5;
    // 3 is the first index past the three programs.
    for (intptr_t p : {intptr_t{3}, intptr_t{5}, intptr_t{-1}, high}) {
        host.dispatch(effSetProgram, 0, p);
        EXPECT_EQ(host.dispatch(effGetProgram), 1) << "program " << p;
        EXPECT_TRUE(host.calls.empty()) << "program " << p;
        EXPECT_FALSE(mpc::PluginInternals::resetPending(*fx).load()) << "program " << p;
        EXPECT_TRUE(fx->changes.empty()) << "program " << p;
    }
    EXPECT_EQ(programName(), "Some");
}

TEST_F(Programs, SelectionReportsOnlyChangedCellsThenRequestsResetAndDisplayUpdate) {
    openThree();
    // Cell 0.9 is plain 9. "Some" was completed with the default 2 for this parameter, so loading
    // it moves the value back.
    host.setParameter(0, 0.9f);  // moved away from the default; "Some" does not mention it
    fx->changes.clear();
    host.dispatch(effSetProgram, 0, 1);
    EXPECT_EQ(host.dispatch(effGetProgram), 1);
    EXPECT_EQ(programName(), "Some");
    EXPECT_FLOAT_EQ(fx->plainValue(0), 2.0f) << "unmentioned parameter keeps no default";
    EXPECT_EQ(fx->plainValue(1), 2.0f);
    EXPECT_FLOAT_EQ(fx->plainValue(2), 5000.0f);

    const auto automated = callsOf(audioMasterAutomate);
    ASSERT_EQ(automated.size(), 3u) << "parameter 3 did not change and must not be reported";
    const int32_t indices[] = {0, 1, 2};
    // Reports come in ascending index order. Parameter 0 returns from 9 to 2, parameter 1 goes
    // from 0 to 2 and parameter 2 from 1000 to 5000, while the switch stays off and is skipped.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(automated[i].index, indices[i]);
        EXPECT_EQ(automated[i].value, 0);
        EXPECT_TRUE(automated[i].hadEffect);
        EXPECT_EQ(automated[i].opt, fx->cellValue(indices[i])) << "opt is the new normalised value";
    }
    // Every parameter went through the write rule, changed or not.
    EXPECT_EQ(fx->changes.size(), 4u);
    ASSERT_EQ(callsOf(audioMasterUpdateDisplay).size(), 1u);
    EXPECT_EQ(host.calls.back().opcode, audioMasterUpdateDisplay) << "display update comes last";
    EXPECT_EQ(host.calls.back().opt, 0.0f);
    EXPECT_TRUE(mpc::PluginInternals::resetPending(*fx).load());

    // The same program again: nothing changes, but reset and display update are requested again.
    mpc::PluginInternals::resetPending(*fx).store(false);
    host.calls.clear();
    // Every cell already holds the program's value, so there is nothing to automate, but the reset
    // and the display update do not depend on a change.
    host.dispatch(effSetProgram, 0, 1);
    EXPECT_TRUE(callsOf(audioMasterAutomate).empty());
    EXPECT_EQ(callsOf(audioMasterUpdateDisplay).size(), 1u);
    EXPECT_TRUE(mpc::PluginInternals::resetPending(*fx).load());
}

// A program keeps plain values exactly as given. Rounding and clamping happen on loading, when
// each value passes through its parameter's mapping.
TEST_F(Programs, ValuesTravelThroughTheParameterMapping) {
    openThree();
    host.dispatch(effSetProgram, 0, 2);
    EXPECT_EQ(fx->plainValue(0), 7.5f) << "the later of two settings wins";
    EXPECT_EQ(fx->plainValue(1), 1.0f) << "1.4 rounds to choice 1";
    EXPECT_EQ(fx->cellValue(2), 1.0f) << "20000 ends at the top of 150..12000";
    EXPECT_EQ(fx->programs()[2].values[2], 20000.0f) << "the program itself keeps its value";
}

// "Short" is added when just "a" exists, so it has a single value, the default 0.25. Loading stops
// at the program's own length, which leaves "b" at the 0.9 set by the host.
TEST_F(Programs, ParametersAddedAfterAProgramKeepTheirValues) {
    open([](ProbePlugin& p) {
        p.addParameter(probe::floatParam("a", 0.0f, 1.0f, 0.25f));
        p.addProgram("Short", nullptr, 0);
        p.addParameter(probe::floatParam("b", 0.0f, 1.0f, 0.5f));
    });
    host.setParameter(0, 0.9f);
    host.setParameter(1, 0.9f);
    host.dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(fx->cellValue(0), 0.25f);
    EXPECT_EQ(fx->cellValue(1), 0.9f);
}

// Loading values and requesting the reset need no host, so both must work without a callback. The
// test calls openProbe itself because open has no argument for leaving the callback out.
TEST_F(Programs, WithoutCallbackSelectionStillLoads) {
    fx = &probe::openProbe(
        host,
        [](ProbePlugin& p) {
            declareParameters(p);
            const mpc::ParamSetting s[] = {{0, 8.0f}};
            p.addProgram("P", s, 1);
        },
        false);
    host.dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(fx->plainValue(0), 8.0f);
    EXPECT_TRUE(mpc::PluginInternals::resetPending(*fx).load());
    EXPECT_TRUE(host.calls.empty());
}

// The lock mask is 0 for an effect without MPE; with one, a switch that is on protects the
// parameters whose lock byte shares its bit: switch A bit 0, switch B bit 1.
TEST_F(Programs, LockedParametersAreLeftAlone) {
    const auto setup = [](ProbePlugin& p) {
        declareParameters(p);
        // Parameter 3 has no lock byte here and counts as unlocked.
        p.setLockMasks({0x01, 0x02, 0x01});  // shorter than the parameter list
        const mpc::ParamSetting s[] = {{0, 9.0f}, {1, 2.0f}, {2, 150.0f}, {3, 1.0f}};
        p.addProgram("P", s, 4);
    };
    // The last field counts the automated cells, the switch included. With the switch already on,
    // loading everything changes three cells; with it off, the program also turns it on, which
    // makes four. Switch A keeps level and cut, leaving shape as the one change; switch B keeps
    // shape, leaving two.
    struct Case {
        const char* why;
        int32_t mpeSwitch;
        bool switchB;  // parameter 3 is lock switch B rather than A
        bool lockOn;
        uint8_t mask;
        bool level, shape, cut;  // loaded?
        std::size_t automated;
    };
    const Case cases[] = {
        {"no MPE switch: nothing locked", -1, false, true, 0, true, true, true, 3},
        {"lock switch off: nothing locked (the program turns it on)", 0, false, false, 0, true,
         true, true, 4},
        {"lock switch A on: bit 0 parameters kept", 0, false, true, 1, false, true, false, 1},
        {"lock switch B on: bit 1 parameters kept", 0, true, true, 2, true, false, true, 2},
    };
    for (const Case& c : cases) {
        // Opens a new effect for every case, so that each starts from the defaults and an empty
        // call list.
        open(setup);
        // -1 means there is no MPE switch, and the mask then stays 0 even with the lock switch on.
        fx->setMpeSwitch(c.mpeSwitch);
        if (c.switchB)
            fx->setLockSwitchB(3);
        else
            fx->setLockSwitchA(3);
        // This write is not reported to the host, so the automation count below comes from the
        // program alone.
        fx->setParameterPlain(3, c.lockOn ? 1.0f : 0.0f);
        EXPECT_EQ(fx->programLockMask(), c.mask) << c.why;
        host.dispatch(effSetProgram, 0, 0);
        // The defaults 2, 0 and 1000 all differ from the program's 9, 2 and 150, so equality is
        // proof that the value was loaded.
        EXPECT_EQ(fx->plainValue(0) == 9.0f, c.level) << c.why;
        EXPECT_EQ(fx->plainValue(1) == 2.0f, c.shape) << c.why;
        EXPECT_EQ(fx->plainValue(2) == 150.0f, c.cut) << c.why;
        EXPECT_EQ(callsOf(audioMasterAutomate).size(), c.automated) << c.why;
    }
}

}  // namespace
