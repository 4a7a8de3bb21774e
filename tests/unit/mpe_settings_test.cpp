/*
 * Tests the exchange of MPE settings between a host and the plug-in through a 64-byte record. A
 * get turns the plug-in's parameters into a channel range and writes it into the record; a set
 * limits the record's values, stores them as parameters and reports each real change to the host.
 * The tests call exchangeMpeSettings directly on a plug-in with a call recorder attached, and at
 * the end go through the dispatcher as a host does. Setting up parameters must come before the
 * request, because the checks look at the changes and calls that follow it.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "test_plugins.h"
#include "vendor_requests.h"
#include "vst2_binding.h"

namespace {

constexpr int32_t kGet = mpc::kMpeGet;
constexpr int32_t kSet = mpc::kMpeSet;

// The record as a host declares it; the binding reads and writes it by byte offsets.
struct MpeRecord {
    int32_t size;
    int32_t answer;
    int32_t enabled;
    int32_t zone;
    int32_t firstChannel;
    int32_t lastChannel;
    int32_t bendRange;
    int32_t reserved[8];
    int32_t last;
};
// Sixteen 32-bit fields: seven named ones, eight reserved and one last. A field added or widened
// here would move the later offsets and stop the build.
static_assert(sizeof(MpeRecord) == 64, "the host's record is 64 bytes");
static_assert(sizeof(MpeRecord) == mpc::kMpeRecordSize &&
                  offsetof(MpeRecord, size) == mpc::kFieldSize &&
                  offsetof(MpeRecord, answer) == mpc::kFieldAnswer &&
                  offsetof(MpeRecord, enabled) == mpc::kFieldEnabled &&
                  offsetof(MpeRecord, zone) == mpc::kFieldZone &&
                  offsetof(MpeRecord, firstChannel) == mpc::kFieldFirstChannel &&
                  offsetof(MpeRecord, lastChannel) == mpc::kFieldLastChannel &&
                  offsetof(MpeRecord, bendRange) == mpc::kFieldBendRange,
              "the binding's offsets are the host's fields");

// The answer, the reserved fields and the last field stay zero, so a set that wrote to the record
// would be seen.
MpeRecord setRequest(int32_t enabled, int32_t zone, int32_t first, int32_t last, int32_t bend) {
    MpeRecord r{};
    r.size = 64;
    r.enabled = enabled;
    r.zone = zone;
    r.firstChannel = first;
    r.lastChannel = last;
    r.bendRange = bend;
    return r;
}

// A record filled with a pattern, to see what an operation writes and what it leaves.
MpeRecord patterned() {
    MpeRecord r;
    std::memset(&r, 0x5A, sizeof r);
    // The pattern would also fill the size field, and the size must be valid for the request to be
    // accepted.
    r.size = 64;
    return r;
}

class MpeExchange : public ::testing::Test {
protected:
    void SetUp() override { host.attach(plugin); }

    // Puts the four MPE parameters and the lock switch at plain values.
    void setPlain(float on, float zone, float members, float bend, float lock) {
        // Clears plugin.changes afterwards but not host.calls. Tests that expect no host calls
        // after this setup rely on setParameterPlain not reporting to the host.
        plugin.setParameterPlain(plugin.mpeSwitch(), on);
        plugin.setParameterPlain(plugin.mpeZone(), zone);
        plugin.setParameterPlain(plugin.mpeMemberChannels(), members);
        plugin.setParameterPlain(plugin.mpePitchBendRange(), bend);
        plugin.setParameterPlain(plugin.lockSwitchA(), lock);
        plugin.changes.clear();
    }

    testfx::MpePlugin plugin;
    testfx::CallRecorder host;
};

// The plug-in stores a member count n, while the record carries a first and a last channel. The
// lower zone gives 1 to n; the upper zone gives 15 - n to 14, so five members become channels 10
// to 14.
TEST_F(MpeExchange, GetDescribesTheZone) {
    struct Case {
        float zone, members;
        int32_t first, last;
        const char* why;
    };
    const Case cases[] = {
        {0, 15, 1, 15, "lower zone uses channels 1..n"},
        {0, 4, 1, 4, "lower zone, four members"},
        {1, 15, 0, 14, "upper zone uses channels 15-n..14"},
        {1, 5, 10, 14, "upper zone, five members"},
    };
    for (const Case& c : cases) {
        setPlain(1, c.zone, c.members, 48, 0);
        // Starting from the pattern shows that the reserved fields are really written as zero and
        // do not just happen to be zero.
        MpeRecord r = patterned();
        ASSERT_EQ(mpc::vst2::exchangeMpeSettings(plugin, kGet, &r), 1) << c.why;
        EXPECT_EQ(r.size, 64) << "the size field belongs to the host";
        EXPECT_EQ(r.answer, 1);
        EXPECT_EQ(r.enabled, 1);
        EXPECT_EQ(r.zone, static_cast<int32_t>(c.zone)) << c.why;
        EXPECT_EQ(r.firstChannel, c.first) << c.why;
        EXPECT_EQ(r.lastChannel, c.last) << c.why;
        EXPECT_EQ(r.bendRange, 48);
        for (int32_t v : r.reserved) EXPECT_EQ(v, 0);
        EXPECT_EQ(r.last, 0);
    }
    EXPECT_TRUE(plugin.changes.empty()) << "a get changes no parameter";
    EXPECT_TRUE(host.calls.empty());
}

// A switched-off plug-in still answers the request with 1 and still reports its bend range; the
// off state shows in the enabled field alone.
TEST_F(MpeExchange, GetReportsOffSwitch) {
    setPlain(0, 0, 15, 2, 0);
    MpeRecord r = patterned();
    ASSERT_EQ(mpc::vst2::exchangeMpeSettings(plugin, kGet, &r), 1);
    EXPECT_EQ(r.enabled, 0);
    EXPECT_EQ(r.bendRange, 2);
}

// The zone decides which channel field counts: the upper zone uses the first channel, the lower
// zone the last. First channel 5 gives 15 - 5 = 10 members, and last channel 40 is limited to 15.
// With INT32_MIN the subtraction does not fit in 32 bits, so the limit has to hold without
// overflow and gives 15.
TEST_F(MpeExchange, SetStoresLimitedValuesAndTellsTheHost) {
    struct Case {
        int32_t enabled, zone, first, last, bend;
        float wantOn, wantZone, wantMembers, wantBend;
        const char* why;
    };
    const Case cases[] = {
        {1, 1, 5, 0, 12, 1, 1, 10, 12, "upper zone: n = 15 - first member channel"},
        {1, 0, 9, 0, 12, 1, 0, 1, 12, "lower zone with last channel 0 stores 1"},
        {1, 0, 0, 40, 200, 1, 0, 15, 96, "members and range limited"},
        {7, 2, 0, 3, -4, 1, 0, 3, 0, "any non-zero enables; zone other than 1 is lower"},
        {0, 1, INT32_MIN, 0, 24, 0, 1, 15, 24, "first channel far below 0 does not wrap"},
    };
    for (const Case& c : cases) {
        // Puts the same start values back for each case, so that a result cannot come from the
        // case before.
        setPlain(0, 0, 8, 48, 0);
        host.calls.clear();
        MpeRecord r = setRequest(c.enabled, c.zone, c.first, c.last, c.bend);
        const MpeRecord before = r;
        ASSERT_EQ(mpc::vst2::exchangeMpeSettings(plugin, kSet, &r), 1) << c.why;
        // Success shows in the return value alone; unlike a get, a set does not fill in the answer
        // field.
        EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << "a set leaves the record";
        EXPECT_EQ(plugin.plainValue(plugin.mpeSwitch()), c.wantOn) << c.why;
        EXPECT_EQ(plugin.plainValue(plugin.mpeZone()), c.wantZone) << c.why;
        EXPECT_EQ(plugin.plainValue(plugin.mpeMemberChannels()), c.wantMembers) << c.why;
        EXPECT_EQ(plugin.plainValue(plugin.mpePitchBendRange()), c.wantBend) << c.why;
        // The lock switch has no field in the record and takes the value of the MPE switch, off as
        // well as on.
        EXPECT_EQ(plugin.plainValue(plugin.lockSwitchA()), c.wantOn) << "lock follows the switch";
        // Every changed parameter is reported once, with its new normalised value.
        for (const vhost::HostCall& call : host.calls) {
            EXPECT_EQ(call.opcode, audioMasterAutomate);
            EXPECT_EQ(call.opt, plugin.cellValue(call.index));
        }
    }
}

// Each of the five values differs from its start value, so five reports are due: the member count,
// for one, goes from 8 to 15 - 11 = 4. The host and the plug-in's own change list must see the
// same order.
TEST_F(MpeExchange, SetReportsChangesInRoleOrder) {
    setPlain(0, 0, 8, 48, 0);
    MpeRecord r = setRequest(1, 1, 11, 0, 2);
    ASSERT_EQ(mpc::vst2::exchangeMpeSettings(plugin, kSet, &r), 1);
    const int32_t order[] = {plugin.mpeSwitch(), plugin.mpeZone(), plugin.mpeMemberChannels(),
                             plugin.mpePitchBendRange(), plugin.lockSwitchA()};
    ASSERT_EQ(host.calls.size(), 5u);
    ASSERT_EQ(plugin.changes.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(host.calls[k].index, order[k]);
        EXPECT_EQ(host.calls[k].value, 0);
        EXPECT_EQ(plugin.changes[k].first, order[k]);
    }
}

// First channel 9 in the upper zone means 15 - 9 = 6 members, which is already stored. A host that
// repeats its settings therefore causes no automation traffic.
TEST_F(MpeExchange, SetOfCurrentValuesChangesNothing) {
    setPlain(1, 1, 6, 24, 1);
    MpeRecord r = setRequest(1, 1, 9, 0, 24);
    ASSERT_EQ(mpc::vst2::exchangeMpeSettings(plugin, kSet, &r), 1);
    EXPECT_TRUE(plugin.changes.empty());
    EXPECT_TRUE(host.calls.empty());
}

// A refused request returns 0 and leaves the record, the parameters and the host untouched. The
// size is compared as a signed number; read as unsigned, -64 would look large enough.
TEST_F(MpeExchange, RefusalsWriteNothing) {
    setPlain(1, 0, 15, 48, 0);
    struct Case {
        int32_t operation;
        int32_t size;
        const char* why;
    };
    const Case cases[] = {
        {kGet, 32, "record too small for a get"},
        {kSet, 32, "record too small for a set"},
        {kGet, -64, "negative size"},
        {0, 64, "operation 0"},
        {3, 64, "operation 3"},
    };
    for (const Case& c : cases) {
        MpeRecord r = patterned();
        r.size = c.size;
        // The switch is on at this point, so a set that was wrongly accepted would turn it off and
        // show up in plugin.changes.
        r.enabled = 0;
        const MpeRecord before = r;
        EXPECT_EQ(mpc::vst2::exchangeMpeSettings(plugin, c.operation, &r), 0) << c.why;
        EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << c.why;
    }
    EXPECT_EQ(mpc::vst2::exchangeMpeSettings(plugin, kGet, nullptr), 0);
    EXPECT_TRUE(plugin.changes.empty());
    EXPECT_TRUE(host.calls.empty());
}

// A plug-in that declares no MPE parameters refuses valid operations as well as unknown ones.
TEST(MpeWithoutRoles, EveryRequestIsRefused) {
    testfx::RecordingPlugin plugin;
    plugin.addLinear("gain", 0.0f, 1.0f, 0.5f);
    for (int32_t operation : {0, kGet, kSet, 99}) {
        MpeRecord r = patterned();
        const MpeRecord before = r;
        EXPECT_EQ(mpc::vst2::exchangeMpeSettings(plugin, operation, &r), 0);
        EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
    }
    // Writing the settings directly, without a record, must do nothing either when the parameters
    // are missing.
    plugin.writeMpeSettings(mpc::MpeSettings{true, true, 3, 3});
    EXPECT_TRUE(plugin.changes.empty());
}

// automateParameter changes a parameter from the plug-in's side and tells the host. The one
// parameter here has index 0, so -1 and 1 are just outside the range on either side and have no
// effect.
TEST(AutomateParameter, WritesOnlyRealChangesOfValidIndices) {
    testfx::RecordingPlugin plugin;
    testfx::CallRecorder host;
    host.attach(plugin);
    plugin.addLinear("dry", 0.0f, 100.0f, 50.0f);

    plugin.automateParameter(-1, 10.0f);
    plugin.automateParameter(1, 10.0f);
    plugin.automateParameter(0, 50.0f);  // equal to the current plain value
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(plugin.changes.empty());

    // 250 is limited to the maximum of 100, so the host hears the normalised value 1.0 while the
    // plug-in's change list holds the plain value 100.
    plugin.automateParameter(0, 250.0f);  // clamped by the mapping
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].opcode, audioMasterAutomate);
    EXPECT_EQ(host.calls[0].index, 0);
    EXPECT_EQ(host.calls[0].opt, 1.0f);
    ASSERT_EQ(plugin.changes.size(), 1u);
    EXPECT_EQ(plugin.changes[0].second, 100.0f);

    plugin.attachHost(nullptr);  // no host: the cell changes, nobody is told
    plugin.automateParameter(0, 0.0f);
    EXPECT_EQ(plugin.cellValue(0), 0.0f);
    EXPECT_EQ(host.calls.size(), 1u);
}

}  // namespace

namespace {

// The same exchange by the host's route: the vendor opcode with the MPE request as index and the
// operation as value. The MPE parameters are added in the setup function given to openProbe.
TEST(MpeThroughDispatcher, GetAndSetWithTheVendorIndex) {
    vhost::Instance host;
    probe::ProbePlugin& plugin =
        probe::openProbe(host, [](probe::ProbePlugin& p) { testfx::addMpeRoles(p); });
    const int32_t mpes = mpc::kMpeRequest;

    MpeRecord r = patterned();
    ASSERT_EQ(host.dispatch(effVendorSpecific, mpes, kGet, &r), 1);
    // The parameter defaults: off, channels up to 15 and a bend range of 48.
    EXPECT_EQ(r.enabled, 0);
    EXPECT_EQ(r.lastChannel, 15);
    EXPECT_EQ(r.bendRange, 48);

    r = setRequest(1, 1, 13, 0, 12);
    ASSERT_EQ(host.dispatch(effVendorSpecific, mpes, kSet, &r), 1);
    EXPECT_EQ(plugin.plainValue(plugin.mpeMemberChannels()), 2.0f);
    EXPECT_EQ(plugin.plainValue(plugin.lockSwitchA()), 1.0f);
    // The request moves all five parameters off their defaults, for example the member count from
    // 15 to 15 - 13 = 2, so the host gets five reports.
    EXPECT_EQ(host.countCalls(audioMasterAutomate), 5);
    EXPECT_EQ(host.dispatch(effVendorSpecific, mpes, 7, &r), 0);
    EXPECT_EQ(host.dispatch(effCanDo, 0, 0, const_cast<char*>("mpcMPESettings")), 1);
    host.close();
}

}  // namespace
