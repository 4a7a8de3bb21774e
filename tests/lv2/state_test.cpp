// The LV2 state: the same chunk as effGetChunk and effSetChunk, exact recall across formats,
// restores that change nothing when the value is not a whole chunk, and the defaults when the
// state holds no chunk.
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>

#include <algorithm>

#include "instance_chunk.h"
#include "lv2_twin.h"

namespace {

using rely::Stereo;
using testfx::chunkOf;
using twin::Lv2Plugin;

constexpr double kRate = 44100.0;

size_t testFrames() { return static_cast<size_t>(rely::scaled(8192)); }

// A setting away from every default, written through each edition's own parameter entry. The
// unused parameters have no LV2 port: they come only through the state.
const std::pair<int32_t, float> kSetting[] = {
    {Velmorax::kDry, 70.0f},    {Velmorax::kSub2, 30.0f},    {Velmorax::kFilter, 2222.0f},
    {Velmorax::kDetune, 12.5f}, {Velmorax::kMode, 1.0f},     {Velmorax::kOut, -3.0f},
    {Velmorax::kFreeze, 1.0f},  {Velmorax::kRelease, 42.0f}, {Velmorax::kDownInterval, 1.0f},
};

TEST(Lv2State, SavesTheVstChunkOfTheSameSetting) {
    auto vst = rely::openInstance();
    ASSERT_TRUE(vst);
    Lv2Plugin lv2(kRate);
    ASSERT_TRUE(lv2.ok());
    for (const auto& [index, plain] : kSetting) {
        if (!twin::hasPort(index)) continue;
        vst->setParameter(index, twin::normalizedOf(index, plain));
        lv2.controls[index] = plain;
    }
    lv2.instance.activate();  // takes the ports
    const std::vector<uint8_t> expected = chunkOf(*vst);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(lv2.savedChunk(), expected);
}

// A sound saved by a VST 2.x host, the unused parameters' values too, restores in an LV2 host,
// and back, and both play it alike.
TEST(Lv2State, RecallsExactlyAcrossFormats) {
    auto source = rely::openInstance();
    ASSERT_TRUE(source);
    for (const auto& [index, plain] : kSetting)
        source->setParameter(index, twin::normalizedOf(index, plain));
    std::vector<uint8_t> saved = chunkOf(*source);

    Lv2Plugin lv2(kRate);
    ASSERT_TRUE(lv2.ok());
    lv2.instance.activate();
    ASSERT_EQ(lv2.restoreChunk(saved), LV2_STATE_SUCCESS);
    std::vector<uint8_t> resaved = lv2.savedChunk();
    EXPECT_EQ(resaved, saved);
    for (const auto& [index, plain] : kSetting) lv2.controls[index] = plain;  // the host shows them

    auto vst = rely::startedInstance(kRate, 512);
    ASSERT_TRUE(vst);
    ASSERT_EQ(rely::loadChunk(*vst, resaved), 1);
    EXPECT_EQ(rely::cellBits(*vst), rely::cellBits(*source));
    const Stereo input = rely::musicSignal(testFrames(), kRate, 0.5f, 3);
    EXPECT_EQ(twin::firstDifference(*vst, lv2, input), -1);
}

// The sound follows the ports as the host shows them: after a restore, ports that still show
// other values than the state's are applied at the next run, here the defaults over program 11.
// A port the host then moves is applied from the next run on.
TEST(Lv2State, PortsThatDifferFromARestoredStateWin) {
    auto vst = rely::startedInstance(kRate, 512);  // at the defaults
    ASSERT_TRUE(vst);
    auto program = rely::openInstance();
    ASSERT_TRUE(program);
    program->dispatch(effSetProgram, 0, 11);
    Lv2Plugin lv2(kRate);
    ASSERT_TRUE(lv2.ok());
    lv2.instance.activate();
    ASSERT_EQ(lv2.restoreChunk(chunkOf(*program)), LV2_STATE_SUCCESS);

    const Stereo input = rely::musicSignal(testFrames(), kRate, 0.5f, 4);
    Stereo expected(input.frames()), actual(input.frames());
    const size_t half = input.frames() / 2;
    rely::processSlice(*vst, input, expected, 0, static_cast<int32_t>(half));
    lv2.processSlice(input, actual, 0, static_cast<uint32_t>(half), false);
    vst->setParameter(Velmorax::kSub1, twin::normalizedOf(Velmorax::kSub1, 20.0f));
    lv2.controls[Velmorax::kSub1] = 20.0f;
    rely::processSlice(*vst, input, expected, half, static_cast<int32_t>(input.frames() - half));
    lv2.processSlice(input, actual, half, static_cast<uint32_t>(input.frames() - half), false);
    ASSERT_GT(rely::rms(expected, 0, expected.frames()), 0.01);
    EXPECT_EQ(rely::firstBitDifference(expected, actual), -1);
}

struct BadRestore {
    const char* why;
    bool otherType;
    size_t keep;  // bytes of the chunk offered; 0 keeps them all
    uint8_t firstByte;
};

class Lv2BadRestore : public ::testing::TestWithParam<BadRestore> {};

TEST_P(Lv2BadRestore, ChangesNothing) {
    const BadRestore& bad = GetParam();
    auto vst = rely::openInstance();
    ASSERT_TRUE(vst);
    vst->dispatch(effSetProgram, 0, 7);
    std::vector<uint8_t> chunk = chunkOf(*vst);
    if (bad.keep != 0)
        chunk.resize(chunk.size() < bad.keep ? chunk.size() : chunk.size() - bad.keep);
    if (bad.firstByte != 0) chunk[0] = bad.firstByte;

    // Away from the defaults first, so that a restore that fell back to them would show.
    Lv2Plugin lv2(kRate);
    ASSERT_TRUE(lv2.ok());
    for (const auto& [index, plain] : kSetting) lv2.controls[index] = plain;
    lv2.instance.activate();
    const std::vector<uint8_t> before = lv2.savedChunk();
    const uint32_t key = lv2.instance.urids.map((std::string(twin::kUri) + "#chunk").c_str());
    const uint32_t type =
        lv2.instance.urids.map(bad.otherType ? LV2_ATOM__String : LV2_ATOM__Chunk);
    EXPECT_NE(lv2.instance.restore({{key, type, 0, chunk}}), LV2_STATE_SUCCESS) << bad.why;
    EXPECT_EQ(lv2.savedChunk(), before) << bad.why;
}

INSTANTIATE_TEST_SUITE_P(Cases, Lv2BadRestore,
                         ::testing::Values(BadRestore{"a whole chunk, but typed as a string", true,
                                                      0, 0},
                                           BadRestore{"cut inside the last record", false, 5, 0},
                                           BadRestore{"cut after the first records", false, 200, 0},
                                           BadRestore{"not a chunk: wrong magic", false, 0, 'X'}));

// A restore that finds no chunk (an empty state, or only properties of others) puts every
// parameter at its default, as in a new instance, and the engine starts clean from them.
TEST(Lv2State, RestoreWithoutAChunkGivesTheDefaults) {
    auto fresh = rely::openInstance();
    ASSERT_TRUE(fresh);
    const std::vector<uint8_t> defaults = chunkOf(*fresh);
    float defaultPorts[Velmorax::kNumParams];
    for (int32_t i = 0; i < Velmorax::kNumParams; ++i)
        defaultPorts[i] = twin::table().params()[static_cast<size_t>(i)].defaultValue;
    const Stereo input = rely::musicSignal(testFrames(), kRate, 0.5f, 6);
    fresh->start(kRate, 512);
    const Stereo expected = rely::render(*fresh, input, 512);

    Lv2Plugin lv2(kRate);
    ASSERT_TRUE(lv2.ok());
    const uint32_t other = lv2.instance.urids.map((std::string(twin::kUri) + "#other").c_str());
    const std::vector<std::vector<lhost::StateProperty>> states = {
        {}, {{other, lv2.instance.urids.map(LV2_ATOM__Chunk), 0, {1, 2, 3}}}};
    for (const auto& state : states) {
        for (const auto& [index, plain] : kSetting) lv2.controls[index] = plain;
        lv2.instance.activate();
        lv2.render(input, {512}, false);
        ASSERT_EQ(lv2.instance.restore(state), LV2_STATE_SUCCESS);
        EXPECT_EQ(lv2.savedChunk(), defaults);
        std::copy(defaultPorts, defaultPorts + Velmorax::kNumParams, lv2.controls);  // as shown
        EXPECT_EQ(rely::firstBitDifference(expected, lv2.render(input, {512}, false)), -1);
        lv2.instance.deactivate();
    }
}

// An empty restore puts the parameters at their defaults, but a host that leaves its ports where
// they were still shows Dry at 30: at the next run the ports win, as after a chunk restore.
TEST(Lv2State, PortsLeftAloneWinOverAnEmptyRestore) {
    auto vst = rely::openInstance();
    ASSERT_TRUE(vst);
    vst->setParameter(Velmorax::kDry, twin::normalizedOf(Velmorax::kDry, 30.0f));
    vst->start(kRate, 512);
    const Stereo input = rely::musicSignal(testFrames(), kRate, 0.5f, 14);
    const Stereo expected = rely::render(*vst, input, 512);

    Lv2Plugin lv2(kRate);
    ASSERT_TRUE(lv2.ok());
    lv2.instance.activate();
    lv2.control("dry") = 30.0f;
    lv2.render(rely::musicSignal(4096, kRate, 0.7f, 15), {512}, false);
    ASSERT_EQ(lv2.instance.restore({}), LV2_STATE_SUCCESS);
    EXPECT_EQ(rely::firstBitDifference(expected, lv2.render(input, {512}, false)), -1);
    EXPECT_EQ(lv2.savedChunk(), chunkOf(*vst));
}

// A VST 2.x chunk whose cells the plain values do not give back exactly (plain -> normalised
// rounds): restored, the restored plain values written to the ports as a host does, and one run,
// the LV2 edition saves the same bytes.
TEST(Lv2State, RestoredPortValuesKeepEveryBitOfTheCells) {
    const std::pair<int32_t, float> cells[] = {
        {Velmorax::kOut, 0.1f}, {Velmorax::kFilter, 0.123457f}, {Velmorax::kMode, 0.3f}};
    auto vst = rely::openInstance();
    ASSERT_TRUE(vst);
    for (const auto& [index, cell] : cells) {
        const mpc::Parameter& p = twin::table().params()[static_cast<size_t>(index)];
        ASSERT_NE(p.toNormalized(p.toPlain(cell)), cell) << p.id << ": the round trip is exact";
        vst->setParameter(index, cell);
    }
    const std::vector<uint8_t> chunk = chunkOf(*vst);

    Lv2Plugin lv2(kRate);
    ASSERT_TRUE(lv2.ok());
    lv2.instance.activate();
    ASSERT_EQ(lv2.restoreChunk(chunk), LV2_STATE_SUCCESS);
    for (int32_t i = 0; i < Velmorax::kNumParams; ++i) {
        const mpc::Parameter& p = twin::table().params()[static_cast<size_t>(i)];
        lv2.control(p.id) = p.toPlain(vst->getParameter(i));
    }
    lv2.render(rely::musicSignal(512, kRate, 0.5f, 16), {512}, false);
    EXPECT_EQ(lv2.savedChunk(), chunk);
}

TEST(Lv2State, WithoutAUridMapThereIsNoState) {
    // Without a URID map the plug-in still plays, but keeps no state.
    Lv2Plugin bare(kRate, false);
    ASSERT_TRUE(bare.ok());
    std::vector<lhost::StateProperty> properties;
    EXPECT_EQ(bare.instance.save(properties), LV2_STATE_ERR_NO_FEATURE);
    EXPECT_TRUE(properties.empty());
    EXPECT_EQ(bare.instance.restore({}), LV2_STATE_ERR_NO_FEATURE);
    auto vst = rely::startedInstance(kRate, 512);
    ASSERT_TRUE(vst);
    bare.instance.activate();
    const Stereo input = rely::musicSignal(testFrames(), kRate, 0.5f, 5);
    EXPECT_EQ(twin::firstDifference(*vst, bare, input), -1);
}

}  // namespace
