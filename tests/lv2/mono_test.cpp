// The mono edition beside the stereo one: its one output is, bit for bit, the stereo edition's
// left output when both stereo inputs carry the same signal, over a table of settings, presets,
// rates and block layouts; and the two keep one state, which moves between them either way.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "lv2_twin.h"

namespace {

using rely::Stereo;
using twin::Lv2Plugin;

using Ports = std::vector<std::pair<int32_t, float>>;

struct Case {
    const char* name;
    int32_t program;  // its preset first, as hosts apply it
    Ports ports;      // then these, before the first run
    Ports midway;     // and these halfway through
    std::vector<int32_t> blocks;
    bool inPlace;
    double rate;
    float peak;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The same signal on both channels.
Stereo monoSignal(size_t frames, double rate, float peak, uint32_t variant) {
    Stereo signal = rely::musicSignal(frames, rate, peak, variant);
    signal.right = signal.left;
    return signal;
}

void setPorts(Lv2Plugin& plugin, const Ports& ports) {
    for (const auto& [index, plain] : ports) plugin.controls[index] = plain;
}

class MonoAsStereoLeft : public ::testing::TestWithParam<Case> {};

TEST_P(MonoAsStereoLeft, BitForBit) {
    const Case& c = GetParam();
    Lv2Plugin stereo(c.rate), mono(c.rate, true, twin::kMonoUri);
    ASSERT_TRUE(stereo.ok() && mono.ok());
    ASSERT_EQ(mono.channels(), 1);
    for (Lv2Plugin* plugin : {&stereo, &mono}) {
        plugin->instance.activate();
        ASSERT_EQ(plugin->applyPreset(c.program, twin::programChunk(c.program)), LV2_STATE_SUCCESS);
        setPorts(*plugin, c.ports);
    }
    const Stereo input = monoSignal(static_cast<size_t>(rely::scaled(16384)), c.rate, c.peak,
                                    static_cast<uint32_t>(c.program));
    Stereo fromStereo(input.frames()), fromMono(input.frames());
    const size_t half = input.frames() / 2;
    rely::forEachBlock(input.frames(), c.blocks, [&](size_t, size_t pos, int32_t frames) {
        if (pos <= half && half < pos + static_cast<size_t>(frames)) {
            setPorts(stereo, c.midway);
            setPorts(mono, c.midway);
        }
        stereo.processSlice(input, fromStereo, pos, static_cast<uint32_t>(frames), c.inPlace);
        mono.processSlice(input, fromMono, pos, static_cast<uint32_t>(frames), c.inPlace);
    });
    ASSERT_GT(rely::rms(fromStereo, 0, fromStereo.frames()), 0.01);
    fromStereo.right = fromStereo.left;  // the mono edition has no right output
    fromMono.right = fromMono.left;
    EXPECT_EQ(rely::firstBitDifference(fromStereo, fromMono), -1);
}

using V = Velmorax;
INSTANTIATE_TEST_SUITE_P(
    Settings, MonoAsStereoLeft,
    ::testing::Values(
        Case{"Defaults", 0, {}, {}, {512}, false, 44100.0, 0.5f},
        Case{"SubOnly", 11, {}, {{V::kSub1, 40.0f}}, {512}, false, 44100.0, 0.7f},
        Case{"BigLeadInPlace48k", 5, {}, {{V::kMode, 0.0f}}, {256}, true, 48000.0, 0.5f},
        Case{"FifthStackOddBlocks", 16, {}, {}, {1, 7, 333, 64, 1000, 5}, true, 44100.0, 0.5f},
        Case{"FourthDownDetunedSlowAttack",
             15,
             {{V::kDetune, 22.0f}, {V::kAttack, 30.0f}, {V::kOut, -6.0f}},
             {{V::kFilter, 700.0f}},
             {512},
             false,
             44100.0,
             0.5f},
        Case{"EveryVoiceAt96k",
             0,
             {{V::kDry, 0.0f}, {V::kSub2, 80.0f}, {V::kUp1, 40.0f}, {V::kUp2, 50.0f}},
             {{V::kUpInterval, 1.0f}, {V::kDownInterval, 1.0f}},
             {480},
             false,
             96000.0,
             0.5f},
        Case{"DrivenIntoTheClipper", 4, {{V::kOut, 12.0f}}, {}, {128}, false, 44100.0, 0.9f}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

const Ports kSetting = {{V::kDry, 70.0f},    {V::kSub2, 30.0f}, {V::kFilter, 2222.0f},
                        {V::kDetune, 12.5f}, {V::kMode, 1.0f},  {V::kDownInterval, 1.0f}};

// Set alike through their ports, the two save the same chunk; a chunk saved by either restores
// in the other, which saves it back unchanged and then plays as the saving edition did.
TEST(Lv2MonoState, IsTheStereoEditionsState) {
    const double rate = 44100.0;
    for (const bool fromMono : {false, true}) {
        SCOPED_TRACE(fromMono ? "saved by the mono edition" : "saved by the stereo edition");
        Lv2Plugin saving(rate, true, fromMono ? twin::kMonoUri : twin::kUri);
        Lv2Plugin other(rate, true, fromMono ? twin::kUri : twin::kMonoUri);
        ASSERT_TRUE(saving.ok() && other.ok());
        setPorts(saving, kSetting);
        setPorts(other, kSetting);
        saving.instance.activate();
        other.instance.activate();
        const std::vector<uint8_t> chunk = saving.savedChunk();
        ASSERT_FALSE(chunk.empty());
        EXPECT_EQ(other.savedChunk(), chunk);

        Lv2Plugin restored(rate, true, fromMono ? twin::kUri : twin::kMonoUri);
        ASSERT_TRUE(restored.ok());
        restored.instance.activate();
        restored.render(monoSignal(4096, rate, 0.7f, 30), {512}, false);
        ASSERT_EQ(restored.restoreWithPorts(chunk, saving.controls), LV2_STATE_SUCCESS);
        EXPECT_EQ(restored.savedChunk(), chunk);
        const Stereo input = monoSignal(static_cast<size_t>(rely::scaled(8192)), rate, 0.5f, 31);
        saving.instance.activate();  // both start clean
        Stereo expected = saving.render(input, {512}, false);
        Stereo actual = restored.render(input, {512}, false);
        expected.right = expected.left;
        actual.right = actual.left;
        EXPECT_EQ(rely::firstBitDifference(expected, actual), -1);
    }
}

}  // namespace
