/*
 * Checks the state chunk from both sides: the bytes getChunk writes, and what setChunk makes of
 * good, old, cut and malformed input. A chunk is a 12-byte header, one record per parameter, then
 * a length and the extra state. Tests build input with ChunkBuilder or take it from a second
 * plug-in, load it, and read the result through cell values, the recorded parameterChanged calls,
 * loadedExtra and the resetPending flag. Cells are often compared by bits, because stored and
 * recomputed values can differ by a single rounding step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "chunk_builder.h"
#include "float_bits.h"
#include "plugin_internals.h"
#include "test_plugins.h"

namespace {

using testfx::ChunkBuilder;
using testfx::RecordingPlugin;

using testfx::bitsOf;

// Copies the view, which only points at memory the plug-in owns, so the result can be kept while
// the plug-in goes on working.
std::vector<uint8_t> chunkOf(mpc::Plugin& plugin) {
    const mpc::ChunkView view = plugin.getChunk();
    return std::vector<uint8_t>(view.data, view.data + view.size);
}

// Passes on setChunk's answer: 1 when the load was accepted, 0 when the chunk was refused or a
// record was cut short.
int32_t load(mpc::Plugin& plugin, const std::vector<uint8_t>& bytes) {
    return plugin.setChunk(bytes.data(), static_cast<intptr_t>(bytes.size()));
}

// One parameter of every kind and curve, so a round trip meets every mapping.
class MixedPlugin : public RecordingPlugin {
public:
    // The order of declaration fixes the indices that the tests use as bare numbers: dry 0, filter
    // 1, curve 2, steps 3, freeze 4, mode 5. A new parameter belongs at the end, or those numbers
    // must change with it.
    MixedPlugin() {
        addLinear("dry", 0.0f, 100.0f, 100.0f);
        mpc::Parameter filter = probe::floatParam("filter", 150.0f, 12000.0f, 12000.0f);
        filter.log = true;
        addParameter(filter);
        mpc::Parameter curved = probe::floatParam("curve", -24.0f, 12.0f, 0.0f);
        curved.skew = 0.3f;
        addParameter(curved);
        addParameter(probe::intParam("steps", -3.0f, 9.0f, 2.0f));
        addParameter(probe::boolParam("freeze", false));
        addParameter(mpc::makeChoiceParameter("mode", "Mode", {"a", "b", "c"}, 1));
    }
};

TEST(ChunkWrite, SingleParameterGivesTheDocumentedBytes) {
    RecordingPlugin plugin;
    plugin.addLinear("dry", 0.0f, 100.0f, 50.0f);
    // Literal bytes keep this check independent of ChunkBuilder and the little-endian helpers
    // behind it. The size is 12 for the header, 1 + 3 + 4 + 4 for the record and 4 for the extra
    // length, 28 in all.
    const std::vector<uint8_t> expected = {
        0x4D, 0x50, 0x43, 0x50, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x64,
        0x72, 0x79, 0x00, 0x00, 0x48, 0x42, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(chunkOf(plugin), expected);
}

TEST(ChunkWrite, ExtraStateFollowsItsLength) {
    RecordingPlugin plugin;
    plugin.extraToSave = {7, 8, 9};
    // With no parameters the count is 0, so the extra length comes straight after the header.
    const std::vector<uint8_t> expected = ChunkBuilder().header(2, 0).u32(3).raw({7, 8, 9}).bytes;
    EXPECT_EQ(chunkOf(plugin), expected);
}

TEST(ChunkWrite, LongIdIsCutTo255Bytes) {
    const std::string longId(300, 'x');
    RecordingPlugin writer;
    writer.addLinear(longId.c_str(), 0.0f, 1.0f, 0.25f);
    const std::vector<uint8_t> chunk = chunkOf(writer);
    // Header, id length, the cut id, two floats and the extra length: 280 bytes. 255 is the
    // largest id length that one byte can hold.
    ASSERT_EQ(chunk.size(), 12u + 1 + 255 + 8 + 4);
    EXPECT_EQ(chunk[12], 255);

    // Only a parameter whose id is exactly those 255 bytes takes the value.
    RecordingPlugin sameLong, cut;
    // Both start at 0 while the chunk carries 0.25, so a cell shows whether its record was
    // applied. Both loads answer 1, since a record without a matching parameter is no error.
    sameLong.addLinear(longId.c_str(), 0.0f, 1.0f, 0.0f);
    cut.addLinear(longId.substr(0, 255).c_str(), 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(load(sameLong, chunk), 1);
    EXPECT_EQ(load(cut, chunk), 1);
    EXPECT_EQ(sameLong.cellValue(0), 0.0f);
    EXPECT_EQ(cut.cellValue(0), 0.25f);
}

TEST(ChunkRoundTrip, RestoresRandomStatesBitForBit) {
    // The fixed seed gives the same states on every run, so a failing round can be repeated.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int round = 0; round < 500; ++round) {
        MixedPlugin source, target;
        for (int32_t i = 0; i < source.numParams(); ++i) {
            // Ends and raw in-between cells of switches and choices must survive too.
            const float pick = unit(random);
            // About one value in ten is exactly 0 and one in ten exactly 1; the rest take a second
            // draw from the whole range.
            const float v = pick < 0.1f ? 0.0f : pick > 0.9f ? 1.0f : unit(random);
            source.setParameterNormalized(i, v);
            // The target starts from unrelated values, so a record that was not applied shows up
            // as a difference instead of passing on equal defaults.
            target.setParameterNormalized(i, unit(random));
        }
        ASSERT_EQ(load(target, chunkOf(source)), 1);
        for (int32_t i = 0; i < source.numParams(); ++i)
            ASSERT_EQ(bitsOf(target.cellValue(i)), bitsOf(source.cellValue(i)))
                << "round " << round << ", parameter " << source.param(i).id;
    }
}

TEST(ChunkRead, Version0And1LoadPlainValues) {
    for (uint32_t version : {0u, 1u}) {
        MixedPlugin plugin;
        // Three of the six parameters have a record, and the order skips some, so matching has to
        // go by id. The final zero is the extra length.
        const std::vector<uint8_t> chunk = ChunkBuilder()
                                               .header(version, 3)
                                               .record("dry", 25.0f)
                                               .record("filter", 900.0f)
                                               .record("mode", 2.0f)
                                               .u32(0)
                                               .bytes;
        ASSERT_EQ(load(plugin, chunk), 1) << version;
        // 25 on the range 0 to 100 is 0.25. Further down, choice 2 of the three in "mode" is the
        // last one and lands on 1.
        EXPECT_EQ(plugin.cellValue(0), 0.25f);
        EXPECT_EQ(plugin.cellValue(1), plugin.params()[1].toNormalized(900.0f));
        EXPECT_EQ(plugin.cellValue(5), 1.0f);
        EXPECT_TRUE(mpc::PluginInternals::resetPending(plugin).load());
    }
}

// Versions from 2 up share the layout with candidates: a newer writer's records are read the
// same way, so its candidates are used and the extra block after them is found.
TEST(ChunkRead, Version2AndLaterReadCandidates) {
    const float filterAt900 = MixedPlugin().params()[1].toNormalized(900.0f);
    // Two float steps above the mapped value: near enough to 900 Hz to be accepted, yet different
    // in its bits. If the loader recomputed the cell from the plain value, the bit comparison
    // below would fail.
    const float filterCandidate = std::nextafter(std::nextafter(filterAt900, 1.0f), 1.0f);
    for (uint32_t version : {2u, 3u, 0xFFFFFFFFu}) {
        MixedPlugin plugin;
        const std::vector<uint8_t> chunk = ChunkBuilder()
                                               .header(version, 3)
                                               .record("dry", 25.0f, 0.250002f)
                                               .record("filter", 900.0f, filterCandidate)
                                               .record("mode", 2.0f, 1.0f)
                                               .u32(1)
                                               .raw({42})
                                               .bytes;
        ASSERT_EQ(load(plugin, chunk), 1) << version;
        // 0.250002 stands for 25.0002, which is 0.0002 away from the plain 25 and well inside the
        // tolerance of 26 x 1e-4 = 0.0026.
        EXPECT_EQ(bitsOf(plugin.cellValue(0)), bitsOf(0.250002f)) << version;
        EXPECT_EQ(bitsOf(plugin.cellValue(1)), bitsOf(filterCandidate)) << version;
        EXPECT_EQ(plugin.cellValue(5), 1.0f) << version;
        // Finding the extra block also proves the record size: reading these records without their
        // candidates would leave the position 4 bytes short after each one.
        ASSERT_EQ(plugin.loadedExtra.size(), 1u) << version;
        EXPECT_EQ(plugin.loadedExtra[0], std::vector<uint8_t>{42}) << version;
    }
}

TEST(ChunkRead, CandidateIsUsedOnlyWhenItFits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float filterAt900 = MixedPlugin().params()[1].toNormalized(900.0f);
    struct Case {
        const char* id;
        float plain, candidate, want;
        const char* why;
    };
    // "dry" is linear from 0 to 100, so a candidate c stands for 100 x c. That value is held
    // against the plain one, and when they disagree the cell is computed from the plain value. In
    // the last row 0.2 stands for 20, not 250, so 250 is mapped and clamped to 1.
    const Case cases[] = {
        {"dry", 50.0f, 0.500004f, 0.500004f, "within the tolerance: the candidate is stored as is"},
        {"dry", 50.0f, 0.52f, 0.5f, "maps to 52, not 50: the plain value wins"},
        // The tolerance is (|P| + 1) x 1e-4: 0.0051 at 50, 0.0001 at 0.
        {"dry", 50.0f, 0.50005f, 0.50005f, "50.005: just inside"},
        {"dry", 50.0f, 0.500052f, 0.5f, "50.0052: just outside"},
        {"dry", 50.0f, 0.49995f, 0.49995f, "49.995: just inside, below"},
        {"dry", 50.0f, 0.499948f, 0.5f, "49.9948: just outside, below"},
        {"dry", 0.0f, 0.0000009f, 0.0000009f, "0.00009 at 0: the + 1 keeps a tolerance"},
        {"dry", 0.0f, 0.0000011f, 0.0f, "0.00011 at 0: just outside"},
        {"dry", 100.0f, 1.5f, 1.0f, "above 1"},
        {"dry", 0.0f, -0.1f, 0.0f, "below 0"},
        {"dry", 30.0f, nan, 0.3f, "not a number"},
        {"filter", 900.0f, 0.5f, filterAt900, "range or curve changed since the chunk was written"},
        {"dry", 250.0f, 0.2f, 1.0f, "plain value out of range is clamped by the mapping"},
    };
    for (const Case& c : cases) {
        MixedPlugin plugin;
        const std::vector<uint8_t> chunk =
            ChunkBuilder().header(2, 1).record(c.id, c.plain, c.candidate).u32(0).bytes;
        ASSERT_EQ(load(plugin, chunk), 1) << c.why;
        // Only "dry" and "filter" appear in the table; a row with another id would need its index
        // added here.
        const int32_t index = std::string(c.id) == "dry" ? 0 : 1;
        EXPECT_EQ(bitsOf(plugin.cellValue(index)), bitsOf(c.want)) << c.why;
    }
}

TEST(ChunkRead, NanPlainValueLeavesTheCell) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    MixedPlugin plugin;
    plugin.setParameterNormalized(0, 0.4f);
    plugin.setParameterNormalized(4, 1.0f);
    // The two writes above were recorded as well, and would hide whether the load itself reports a
    // change.
    plugin.changes.clear();
    const std::vector<uint8_t> chunk = ChunkBuilder()
                                           .header(2, 2)
                                           .record("dry", nan, nan)
                                           .record("freeze", nan, 0.0f)  // a switch too
                                           .u32(0)
                                           .bytes;
    // A NaN record is skipped without failing the load. "freeze" carries a usable candidate of 0
    // and still stays at 1, so a candidate cannot stand in for a missing plain value.
    EXPECT_EQ(load(plugin, chunk), 1);
    EXPECT_EQ(plugin.cellValue(0), 0.4f);
    EXPECT_EQ(plugin.cellValue(4), 1.0f);
    EXPECT_TRUE(plugin.changes.empty());
}

TEST(ChunkRead, RecordsMatchByIdAlone) {
    MixedPlugin plugin;
    plugin.setParameterNormalized(2, 0.75f);
    plugin.changes.clear();
    const std::vector<uint8_t> chunk = ChunkBuilder()
                                           .header(2, 5)
                                           .record("mode", 0.0f, 0.0f)  // any order
                                           .record("gone", 3.0f, 0.3f)  // unknown id: skipped
                                           .record("dr", 10.0f, 0.1f)   // a prefix is no match
                                           .record("dry", 10.0f, 0.1f)
                                           .record("dry", 20.0f, 0.2f)  // repeated: the last wins
                                           .u32(0)
                                           .bytes;
    ASSERT_EQ(load(plugin, chunk), 1);
    EXPECT_EQ(plugin.cellValue(0), 0.2f);
    EXPECT_EQ(plugin.cellValue(5), 0.0f);
    EXPECT_EQ(plugin.cellValue(2), 0.75f) << "a parameter without a record keeps its value";
    // Each applied record goes through the write rule, in chunk order; no host notification.
    ASSERT_EQ(plugin.changes.size(), 3u);
    // "mode" is declared last but comes first in the chunk, which tells chunk order from parameter
    // order.
    EXPECT_EQ(plugin.changes[0].first, 5);
    EXPECT_EQ(plugin.changes[1].second, 10.0f);
    EXPECT_EQ(plugin.changes[2].second, 20.0f);
}

TEST(ChunkRead, RecordCutShortStopsWithEarlierRecordsApplied) {
    ChunkBuilder full;
    full.header(2, 5)
        .record("dry", 10.0f, 0.1f)
        .record("steps", 5.0f, 8.0f / 12.0f)
        .record("curve", 0.0f, 0.9f)
        .record("freeze", 1.0f, 1.0f)
        .record("mode", 2.0f, 1.0f)
        .u32(1)
        .raw({42});
    // Each record is an id length byte, the id and 8 bytes of floats, so the third starts at 12 +
    // 12 + 14 = 38. A cut there ends cleanly after the second record, but the header announces
    // five, so the load must fail all the same.
    const std::size_t thirdRecord = 12 + (1 + 3 + 8) + (1 + 5 + 8);
    // Cut inside the third record: in its id, its plain value and its candidate.
    for (std::size_t cut : {thirdRecord, thirdRecord + 3, thirdRecord + 8, thirdRecord + 13}) {
        MixedPlugin plugin;
        const float curveBefore = plugin.cellValue(2);
        std::vector<uint8_t> chunk(full.bytes.begin(),
                                   full.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        // The answer is 0 although two records were applied: a failed load is not rolled back.
        EXPECT_EQ(load(plugin, chunk), 0) << cut;
        EXPECT_EQ(plugin.cellValue(0), 0.1f);
        // The candidate follows from the range -3 to 9: (5 + 3) / 12 = 8 / 12.
        EXPECT_EQ(plugin.plainValue(3), 5.0f);
        EXPECT_EQ(plugin.cellValue(2), curveBefore);
        EXPECT_EQ(plugin.cellValue(4), 0.0f);
        // The extra state and the reset request come only after all announced records have been
        // read.
        EXPECT_TRUE(plugin.loadedExtra.empty());
        EXPECT_FALSE(mpc::PluginInternals::resetPending(plugin).load());
    }
}

TEST(ChunkRead, RefusedChunksChangeNothing) {
    const std::vector<uint8_t> good =
        ChunkBuilder().header(2, 1).record("dry", 10.0f, 0.1f).u32(0).bytes;
    // Differs from the good chunk in the magic alone, so nothing else can be the cause of the
    // refusal.
    const std::vector<uint8_t> wrongMagic =
        ChunkBuilder().header(2, 1, "MPCQ").record("dry", 10.0f, 0.1f).u32(0).bytes;
    struct Case {
        const void* data;
        intptr_t size;
        const char* why;
    };
    // The good bytes appear with sizes that must be refused before any record is read: 11 is one
    // less than the header, and a negative count would turn huge if it were converted to an
    // unsigned type.
    const Case cases[] = {
        {nullptr, 40, "no data"},
        {good.data(), 11, "shorter than the header"},
        {good.data(), -1, "negative byte count"},
        {good.data(), std::numeric_limits<intptr_t>::min(), "most negative byte count"},
        {wrongMagic.data(), static_cast<intptr_t>(wrongMagic.size()), "wrong magic"},
    };
    for (const Case& c : cases) {
        MixedPlugin plugin;
        EXPECT_EQ(plugin.setChunk(c.data, c.size), 0) << c.why;
        // 1 is the default of "dry", 100 of 100; had the record been applied, the cell would be
        // 0.1.
        EXPECT_EQ(plugin.cellValue(0), 1.0f) << c.why;
        EXPECT_TRUE(plugin.changes.empty()) << c.why;
        EXPECT_FALSE(mpc::PluginInternals::resetPending(plugin).load()) << c.why;
    }
}

TEST(ChunkRead, ExtraBlockIsDeliveredOnlyWhole) {
    struct Case {
        std::vector<uint8_t> tail;  // after a header with count 0
        bool delivered;
        const char* why;
    };
    // The first four bytes of a tail are the length, low byte first. A block counts as delivered
    // only if the length is above zero and that many bytes follow.
    const Case cases[] = {
        {{}, false, "no extra length at all"},
        {{3, 0, 0}, false, "extra length cut short"},
        {{0, 0, 0, 0}, false, "empty extra block"},
        {{10, 0, 0, 0, 1, 2, 3, 4, 5}, false, "length 10, only 5 bytes follow"},
        {{3, 0, 0, 0, 1, 2, 3}, true, "exactly the bytes announced"},
        {{2, 0, 0, 0, 1, 2, 3}, true, "bytes after the block are ignored"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 1}, false, "a length near 4 GiB"},
    };
    for (const Case& c : cases) {
        RecordingPlugin plugin;
        const std::vector<uint8_t> chunk = ChunkBuilder().header(2, 0).raw(c.tail).bytes;
        // A missing or damaged extra block does not fail the load: the records were complete, so
        // the answer is 1 and the reset is requested in every row.
        EXPECT_EQ(load(plugin, chunk), 1) << c.why;
        EXPECT_TRUE(mpc::PluginInternals::resetPending(plugin).load()) << c.why;
        ASSERT_EQ(plugin.loadedExtra.size(), c.delivered ? 1u : 0u) << c.why;
        if (c.delivered) {
            // Skips the four length bytes and takes as many as the length says. Its low byte is
            // enough here because the delivered rows are shorter than 256; for {2, 0, 0, 0, 1, 2,
            // 3} the result is {1, 2}.
            const std::vector<uint8_t> expected(c.tail.begin() + 4, c.tail.begin() + 4 + c.tail[0]);
            EXPECT_EQ(plugin.loadedExtra[0], expected) << c.why;
        }
    }
}

TEST(ChunkRead, ExtraStateRoundTrips) {
    RecordingPlugin source, target;
    // Contains 0 and 255, so a block handled as text or as signed characters would come back
    // changed.
    source.extraToSave = {1, 0, 255, 9};
    ASSERT_EQ(load(target, chunkOf(source)), 1);
    ASSERT_EQ(target.loadedExtra.size(), 1u);
    EXPECT_EQ(target.loadedExtra[0], source.extraToSave);
}

TEST(ChunkRead, LockedParametersKeepTheirValues) {
    // With MPE support and lock switch A on, parameters whose lock byte has bit 0 keep their
    // values, so a chunk load does not undo the host's MPE settings.
    testfx::MpePlugin plugin;
    // The lock acts only while its switch is on, so this must come before the load.
    plugin.setParameterPlain(plugin.lockSwitchA(), 1.0f);
    // Two bytes for six parameters: "bend" has none, and the load below still changes it, so a
    // parameter past the end of the list counts as unlocked.
    plugin.setLockMasks({1, 2});  // "gain" locked by switch A; "mpe" only by switch B
    const std::vector<uint8_t> chunk = ChunkBuilder()
                                           .header(2, 3)
                                           .record("gain", 0.9f, 0.9f)
                                           .record("mpe", 1.0f, 1.0f)
                                           .record("bend", 12.0f, 0.125f)
                                           .u32(0)
                                           .bytes;
    ASSERT_EQ(load(plugin, chunk), 1);
    // Still the default of 0.5, not the 0.9 in the chunk.
    EXPECT_EQ(plugin.plainValue(0), 0.5f);
    EXPECT_EQ(plugin.plainValue(plugin.mpeSwitch()), 1.0f);
    // 12 on the range 0 to 96 is 0.125, so the candidate in the record agrees with its plain
    // value.
    EXPECT_EQ(plugin.plainValue(plugin.mpePitchBendRange()), 12.0f);
}

// The state an empty LV2 restore loads: every default through the write rule, the locked
// parameters kept as a chunk load keeps them, and a reset requested.
TEST(ChunkRead, DefaultStateLoadsEveryDefaultButTheLockedOnes) {
    testfx::MpePlugin plugin;
    // These writes move the values away from their defaults, as otherwise a load that did nothing
    // would pass for "bend" and "zone".
    plugin.setParameterPlain(0, 0.9f);
    plugin.setParameterPlain(plugin.mpePitchBendRange(), 12.0f);
    plugin.setParameterPlain(plugin.mpeZone(), 1.0f);
    plugin.setParameterPlain(plugin.lockSwitchA(), 1.0f);
    plugin.setLockMasks({1, 0, 0, 0, 0, 0});  // "gain" locked by switch A
    plugin.changes.clear();
    plugin.loadDefaultState();
    EXPECT_EQ(plugin.plainValue(0), 0.9f);
    EXPECT_EQ(plugin.plainValue(plugin.mpePitchBendRange()), 48.0f);
    EXPECT_EQ(plugin.plainValue(plugin.mpeZone()), 0.0f);
    // The switch that holds the lock goes back to off in the same load, and "gain" must keep its
    // value even so.
    EXPECT_EQ(plugin.plainValue(plugin.lockSwitchA()), 0.0f);
    // Six parameters less the locked "gain". "mpe" and "members" already had their default and are
    // counted too, so the write rule reports a write even when the value stays the same.
    EXPECT_EQ(plugin.changes.size(), 5u);  // through the write rule, the locked one left alone
    EXPECT_TRUE(mpc::PluginInternals::resetPending(plugin).load());
}

}  // namespace
