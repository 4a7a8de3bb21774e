// What a careless LV2 host may hand the plug-in: unusable sample rates, runs of no frames, and
// control values out of range, infinite or not a number.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "instance_chunk.h"
#include "lv2_twin.h"

namespace {

using rely::Stereo;
using twin::Lv2Plugin;

constexpr double kRate = 44100.0;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const auto kOut1 = static_cast<uint32_t>(twin::portOf(twin::kUri, "out_1"));
const auto kOut2 = static_cast<uint32_t>(twin::portOf(twin::kUri, "out_2"));

TEST(Lv2BadHost, UnusableSampleRatesCreateNothing) {
    const double rates[] = {0.0, -44100.0, std::nan(""), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
    for (double rate : rates) EXPECT_FALSE(Lv2Plugin(rate).ok()) << rate;
}

// A run of no frames reads nothing and writes nothing, and the sound goes on as without it.
TEST(Lv2BadHost, ZeroFramesDoNothing) {
    const Stereo input = rely::musicSignal(static_cast<size_t>(rely::scaled(4096)), kRate, 0.5f, 6);
    Lv2Plugin plain(kRate), poked(kRate);
    ASSERT_TRUE(plain.ok() && poked.ok());
    plain.instance.activate();
    poked.instance.activate();
    const Stereo expected = plain.render(input, {512}, false);

    Stereo actual(input.frames());
    rely::forEachBlock(input.frames(), {512}, [&](size_t, size_t pos, int32_t frames) {
        float sentinel[2] = {1234.5f, -1234.5f};
        poked.instance.connect(kOut1, &sentinel[0]);
        poked.instance.connect(kOut2, &sentinel[1]);
        poked.instance.run(0);
        EXPECT_EQ(sentinel[0], 1234.5f);
        EXPECT_EQ(sentinel[1], -1234.5f);
        poked.processSlice(input, actual, pos, static_cast<uint32_t>(frames), false);
    });
    EXPECT_EQ(rely::firstBitDifference(expected, actual), -1);
}

struct WildValue {
    int32_t index;
    float port;        // what the host writes on the port
    bool ignored;      // NaN: the parameter keeps its value
    float normalized;  // otherwise what the VST 2.x edition stores for it
};

// Each value reaches the engine through the write rule: clamped into the parameter's range, a NaN
// ignored.
const WildValue kWildValues[] = {
    {Velmorax::kSub1, 250.0f, false, 1.0f},
    {Velmorax::kFilter, -5.0f, false, 0.0f},
    {Velmorax::kOut, kInf, false, 1.0f},
    {Velmorax::kUp1, -kInf, false, 0.0f},
    {Velmorax::kMode, 7.0f, false, 1.0f},
    {Velmorax::kDownInterval, 0.7f, false, 0.7f},
    {Velmorax::kDry, kNaN, true, 0.0f},
    {Velmorax::kFilter, kInf, false, 1.0f},
    {Velmorax::kUpInterval, -3.0f, false, 0.0f},
    // A choice would read NaN as its first choice.
    {Velmorax::kMode, kNaN, true, 0.0f},
};

TEST(Lv2BadHost, WildControlValuesFollowTheWriteRule) {
    auto vst = rely::startedInstance(kRate, 512);
    ASSERT_TRUE(vst);
    Lv2Plugin lv2(kRate);
    ASSERT_TRUE(lv2.ok());
    lv2.instance.activate();
    const Stereo input =
        rely::musicSignal(static_cast<size_t>(rely::scaled(12288)), kRate, 0.5f, 7);
    Stereo expected(input.frames()), actual(input.frames());
    rely::forEachBlock(input.frames(), {512}, [&](size_t block, size_t pos, int32_t frames) {
        // One value a block, from the second block on.
        if (block >= 1 && block <= std::size(kWildValues)) {
            const WildValue& v = kWildValues[block - 1];
            lv2.controls[v.index] = v.port;
            if (!v.ignored) vst->setParameter(v.index, v.normalized);
        }
        rely::processSlice(*vst, input, expected, pos, frames);
        lv2.processSlice(input, actual, pos, static_cast<uint32_t>(frames), true);
    });
    EXPECT_EQ(rely::firstOutOfBound(actual), -1);
    EXPECT_EQ(rely::firstBitDifference(expected, actual), -1);
    EXPECT_EQ(lv2.savedChunk(), testfx::chunkOf(*vst));
}

}  // namespace
