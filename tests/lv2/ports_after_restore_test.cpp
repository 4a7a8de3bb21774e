// Control ports after a state restore, in the order real hosts use (the state, then the port
// values, then the user's changes, with no run between): the sound follows the ports as the host
// shows them, and ports that agree with the state leave it exactly as restored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "instance_chunk.h"
#include "lv2_twin.h"

namespace {

using rely::Stereo;
using twin::Lv2Plugin;

constexpr double kRate = 44100.0;
constexpr int32_t kBigLead = 5;  // +1 Oct at 28 %, Tight

size_t testFrames() { return static_cast<size_t>(rely::scaled(16384)); }

// A VST 2.x instance given these plain values before it is switched on.
std::unique_ptr<vhost::Instance> freshInstance(const std::vector<float>& values) {
    auto vst = rely::openInstance();
    if (!vst) return vst;
    for (int32_t i = 0; i < Velmorax::kNumParams; ++i)
        vst->setParameter(i, twin::normalizedOf(i, values[static_cast<size_t>(i)]));
    vst->start(kRate, 512);
    return vst;
}

struct Change {
    const char* name;
    std::vector<std::pair<int32_t, float>> ports;  // set after the preset's own values
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class PresetThenChange : public ::testing::TestWithParam<Change> {};

// Inserted, playing, then the preset and the changes: the instance sounds as a fresh one set to
// the preset with the changes, bit for bit, from the first block on.
TEST_P(PresetThenChange, SoundsAsAFreshInstanceSetThatWay) {
    const Change& change = GetParam();
    std::vector<float> values = twin::table().programs()[kBigLead].values;
    for (const auto& [index, plain] : change.ports) values[static_cast<size_t>(index)] = plain;
    auto vst = freshInstance(values);
    ASSERT_TRUE(vst);
    const Stereo input = rely::musicSignal(testFrames(), kRate, 0.5f, 8);
    const Stereo expected = rely::render(*vst, input, 512);

    Lv2Plugin lv2(kRate);
    ASSERT_TRUE(lv2.ok());
    lv2.instance.activate();
    lv2.render(rely::musicSignal(8192, kRate, 0.7f, 9), {512}, false);
    ASSERT_EQ(lv2.applyPreset(kBigLead, twin::programChunk(kBigLead)), LV2_STATE_SUCCESS);
    for (const auto& [index, plain] : change.ports) lv2.controls[index] = plain;
    EXPECT_EQ(rely::firstBitDifference(expected, lv2.render(input, {512}, false)), -1);
}

// +1 Oct back to 0, the Ardour session's dry 80 with every voice at 0, and Mode back to Smooth:
// each ends on a parameter's default. The preset alone changes nothing.
INSTANTIATE_TEST_SUITE_P(Changes, PresetThenChange,
                         ::testing::Values(Change{"Up1ToZero", {{Velmorax::kUp1, 0.0f}}},
                                           Change{"Dry80VoicesZero",
                                                  {{Velmorax::kDry, 80.0f},
                                                   {Velmorax::kSub2, 0.0f},
                                                   {Velmorax::kSub1, 0.0f},
                                                   {Velmorax::kUp1, 0.0f},
                                                   {Velmorax::kUp2, 0.0f}}},
                                           Change{"ModeToSmooth", {{Velmorax::kMode, 0.0f}}},
                                           Change{"PresetAlone", {}}),
                         [](const ::testing::TestParamInfo<Change>& info) {
                             return std::string(info.param.name);
                         });

// A saved session comes back in a new instance that played something else first: the state,
// then the port values saved with it.
TEST(Lv2Ports, SessionReloadGivesTheSameBits) {
    const std::pair<int32_t, float> setting[] = {
        {Velmorax::kSub1, 35.0f}, {Velmorax::kUp2, 45.0f},       {Velmorax::kDetune, 13.0f},
        {Velmorax::kMode, 1.0f},  {Velmorax::kUpInterval, 1.0f}, {Velmorax::kFilter, 3100.0f}};
    Lv2Plugin saved(kRate);
    ASSERT_TRUE(saved.ok());
    for (const auto& [index, plain] : setting) saved.controls[index] = plain;
    saved.instance.activate();
    const Stereo input = rely::musicSignal(testFrames(), kRate, 0.5f, 10);
    const Stereo before = saved.render(input, {512}, false);
    const std::vector<uint8_t> chunk = saved.savedChunk();
    ASSERT_FALSE(chunk.empty());

    Lv2Plugin reloaded(kRate);
    ASSERT_TRUE(reloaded.ok());
    reloaded.instance.activate();
    reloaded.render(rely::musicSignal(8192, kRate, 0.7f, 11), {256}, false);
    ASSERT_EQ(reloaded.restoreWithPorts(chunk, saved.controls), LV2_STATE_SUCCESS);
    ASSERT_GT(rely::rms(before, 0, before.frames()), 0.01);
    EXPECT_EQ(rely::firstBitDifference(before, reloaded.render(input, {512}, false)), -1);
}

// Ports written before the state, which agree with it, and the restore before activate: the
// state stands exactly as the program.
TEST(Lv2Ports, RestoreBeforeActivateWithAgreeingPortsKeepsTheState) {
    auto vst = rely::startedInstance(kRate, 512);
    ASSERT_TRUE(vst);
    vst->dispatch(effSetProgram, 0, kBigLead);
    Lv2Plugin lv2(kRate);
    ASSERT_TRUE(lv2.ok());
    const std::vector<float>& values = twin::table().programs()[kBigLead].values;
    std::copy(values.begin(), values.end(), lv2.controls);
    ASSERT_EQ(lv2.restoreChunk(testfx::chunkOf(*vst)), LV2_STATE_SUCCESS);
    lv2.instance.activate();
    EXPECT_EQ(lv2.savedChunk(), testfx::chunkOf(*vst));
    const Stereo input = rely::musicSignal(testFrames(), kRate, 0.5f, 12);
    EXPECT_EQ(twin::firstDifference(*vst, lv2, input), -1);
}

// Ports at exactly 0 before the first run are the host's values, not ones it has yet to set: the
// instance plays and saves Dry 0 and -1 Oct 0 (their defaults are 100 and 60), here under +1 Oct
// at 40 so that there is something to hear.
TEST(Lv2Ports, ControlsAtZeroBeforeTheFirstRunAreTaken) {
    std::vector<float> values;
    for (const mpc::Parameter& p : twin::table().params()) values.push_back(p.defaultValue);
    values[Velmorax::kDry] = 0.0f;
    values[Velmorax::kSub1] = 0.0f;
    values[Velmorax::kUp1] = 40.0f;
    auto vst = freshInstance(values);
    ASSERT_TRUE(vst);
    Lv2Plugin lv2(kRate);
    ASSERT_TRUE(lv2.ok());
    lv2.control("dry") = 0.0f;
    lv2.control("sub1") = 0.0f;
    lv2.control("up1") = 40.0f;
    lv2.instance.activate();
    const Stereo input = rely::musicSignal(testFrames(), kRate, 0.5f, 14);
    const Stereo expected = rely::render(*vst, input, 512);
    ASSERT_GT(rely::rms(expected, 0, expected.frames()), 0.01);
    EXPECT_EQ(rely::firstBitDifference(expected, lv2.render(input, {512}, false)), -1);
    EXPECT_EQ(lv2.savedChunk(), testfx::chunkOf(*vst));
}

// A run while an audio input is not connected skips the block: the outputs keep what they held,
// and the sound goes on as if that run had not happened.
TEST(Lv2Ports, RunWithAnInputNotConnectedSkipsTheBlock) {
    const Stereo input = rely::musicSignal(4096, kRate, 0.5f, 13);
    for (const char* missing : {"in_1", "in_2"}) {
        SCOPED_TRACE(missing);
        Lv2Plugin skipping(kRate), plain(kRate);
        ASSERT_TRUE(skipping.ok() && plain.ok());
        skipping.instance.activate();
        plain.instance.activate();
        Stereo expected(input.frames()), actual(input.frames());
        const uint32_t half = 2048;
        plain.processSlice(input, expected, 0, half, false);
        skipping.processSlice(input, actual, 0, half, false);

        std::vector<float> left(512, 0.25f), right(512, -0.5f);
        const std::vector<float> keptLeft = left, keptRight = right;
        skipping.instance.connect(static_cast<uint32_t>(twin::portOf(twin::kUri, missing)),
                                  nullptr);
        skipping.instance.connect(static_cast<uint32_t>(twin::portOf(twin::kUri, "out_1")),
                                  left.data());
        skipping.instance.connect(static_cast<uint32_t>(twin::portOf(twin::kUri, "out_2")),
                                  right.data());
        skipping.instance.run(512);
        EXPECT_EQ(std::memcmp(left.data(), keptLeft.data(), left.size() * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(right.data(), keptRight.data(), right.size() * sizeof(float)), 0);

        plain.processSlice(input, expected, half, half, false);
        skipping.processSlice(input, actual, half, half, false);
        EXPECT_EQ(rely::firstBitDifference(expected, actual), -1);
    }
}

}  // namespace
