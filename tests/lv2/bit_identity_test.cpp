// The LV2 edition sounds as the VST 2.x edition does, bit for bit: the same programs, parameter
// changes between blocks, in-place buffers and odd block sizes.
#include <gtest/gtest.h>

#include "instance_chunk.h"
#include "lv2_twin.h"

namespace {

using rely::Stereo;
using twin::Lv2Plugin;

constexpr double kRate = 44100.0;

size_t testFrames() { return static_cast<size_t>(rely::scaled(16384)); }

// The VST 2.x host selects program p; the LV2 host applies its preset, which carries the
// program's port values and the chunk that selecting it leaves.
class ProgramIdentity : public ::testing::TestWithParam<int32_t> {};

TEST_P(ProgramIdentity, PresetSoundsAsTheSelectedProgram) {
    const int32_t program = GetParam();
    auto vst = rely::startedInstance(kRate, 512);
    ASSERT_TRUE(vst);
    vst->dispatch(effSetProgram, 0, program);
    Lv2Plugin lv2(kRate);
    ASSERT_TRUE(lv2.ok());
    lv2.instance.activate();
    ASSERT_EQ(lv2.applyPreset(program, testfx::chunkOf(*vst)), LV2_STATE_SUCCESS);

    const Stereo input =
        rely::musicSignal(testFrames(), kRate, 0.5f, static_cast<uint32_t>(program));
    const Stereo expected = rely::render(*vst, input, 512);
    const Stereo actual = lv2.render(input, {512}, false);
    ASSERT_GT(rely::rms(expected, 0, expected.frames()), 0.01)
        << "a silent comparison proves nothing";
    EXPECT_EQ(rely::firstBitDifference(expected, actual), -1);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, ProgramIdentity, ::testing::Range(0, 17));

struct Change {
    size_t atBlock;
    int32_t index;
    float plain;
};

// Every kind of parameter moves while the sound runs: levels, the log filter, the choices and
// the output gain, some in the same block.
const Change kChanges[] = {
    {3, Velmorax::kFilter, 900.0f},   {5, Velmorax::kMode, 1.0f},
    {8, Velmorax::kUp1, 80.0f},       {8, Velmorax::kUpInterval, 1.0f},
    {12, Velmorax::kOut, -6.5f},      {15, Velmorax::kDetune, 17.25f},
    {18, Velmorax::kFilter, 4000.0f}, {20, Velmorax::kDownInterval, 1.0f},
    {22, Velmorax::kSub2, 45.0f},     {25, Velmorax::kAttack, 70.0f},
    {27, Velmorax::kDry, 33.3f},      {30, Velmorax::kMode, 0.0f},
};

struct Layout {
    const char* why;
    std::vector<int32_t> blocks;
    bool inPlace;
    double rate;
};

class ChangeIdentity : public ::testing::TestWithParam<Layout> {};

TEST_P(ChangeIdentity, ParameterChangesBetweenBlocks) {
    const Layout& layout = GetParam();
    auto vst = rely::startedInstance(layout.rate, 1024);
    ASSERT_TRUE(vst);
    vst->dispatch(effSetProgram, 0, 4);
    Lv2Plugin lv2(layout.rate);
    ASSERT_TRUE(lv2.ok());
    lv2.instance.activate();
    ASSERT_EQ(lv2.applyPreset(4, testfx::chunkOf(*vst)), LV2_STATE_SUCCESS);

    const Stereo input = rely::musicSignal(testFrames(), layout.rate, 0.6f, 2);
    Stereo expected(input.frames()), actual(input.frames());
    rely::forEachBlock(
        input.frames(), layout.blocks, [&](size_t block, size_t pos, int32_t frames) {
            for (const Change& c : kChanges) {
                if (c.atBlock != block) continue;
                vst->setParameter(c.index, twin::normalizedOf(c.index, c.plain));
                lv2.controls[c.index] = c.plain;
            }
            rely::processSlice(*vst, input, expected, pos, frames);
            lv2.processSlice(input, actual, pos, static_cast<uint32_t>(frames), layout.inPlace);
        });
    ASSERT_GT(rely::rms(expected, 0, expected.frames()), 0.01);
    EXPECT_EQ(rely::firstBitDifference(expected, actual), -1) << layout.why;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ChangeIdentity,
    ::testing::Values(
        Layout{"the usual blocks, separate buffers", {512}, false, 44100.0},
        Layout{"in-place buffers", {256}, true, 44100.0},
        Layout{"odd and changing sizes, in place, 48 kHz", {1, 7, 333, 64, 1000, 5}, true, 48000.0},
        Layout{"single frames, as lv2apply runs", {1}, false, 44100.0}));

// Ports set before activate are the settings the engine starts clean with, as parameters set
// before a VST 2.x host switches the plug-in on.
TEST(Lv2Lifecycle, PortsSetBeforeActivateStartTheSound) {
    auto vst = rely::openInstance();
    ASSERT_TRUE(vst);
    Lv2Plugin lv2(kRate);
    ASSERT_TRUE(lv2.ok());
    const Change settings[] = {
        {0, Velmorax::kSub1, 85.0f}, {0, Velmorax::kUp2, 40.0f}, {0, Velmorax::kFilter, 1500.0f}};
    for (const Change& c : settings) {
        vst->setParameter(c.index, twin::normalizedOf(c.index, c.plain));
        lv2.controls[c.index] = c.plain;
    }
    vst->start(kRate, 512);
    lv2.instance.activate();

    const Stereo input = rely::musicSignal(testFrames(), kRate, 0.5f, 1);
    EXPECT_EQ(twin::firstDifference(*vst, lv2, input), -1);
}

}  // namespace
