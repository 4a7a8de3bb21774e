// The enable switch (lv2:enabled): off, each output is its input, bit for bit, once the fade has
// passed; a switch either way fades with no step larger than the signal's own, where a hard
// switch would click; on, every bit is as it was without the switch, and since the engine plays
// on while bypassed, switching back on lands on the bits of an instance never switched off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>

#include "lv2_twin.h"

namespace {

using rely::Stereo;
using twin::Lv2Plugin;

constexpr double kRate = 44100.0;
constexpr int32_t kBlock = 256;
// A fade that takes longer than this is no longer a switch.
constexpr size_t kLongestFade = 2205;  // 50 ms

// A loud low note, held: E1 with its second and third harmonics, peaking near full scale, the
// same on both channels.
Stereo lowNote(size_t frames) {
    Stereo note(frames);
    const double w = 2.0 * M_PI * 41.2 / kRate;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i);
        note.left[i] = static_cast<float>(
            0.9 * (0.6 * std::sin(w * t) + 0.3 * std::sin(2 * w * t) + 0.1 * std::sin(3 * w * t)));
    }
    note.right = note.left;
    return note;
}

float largestStep(const std::vector<float>& x, size_t from, size_t to) {
    float step = 0.0f;
    for (size_t i = from < 1 ? 1 : from; i < to && i < x.size(); ++i)
        step = std::max(step, std::fabs(x[i] - x[i - 1]));
    return step;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Renders input in blocks of kBlock, the switch set to `before` and, from frame `at` (a block
// boundary) on, to `after`.
Stereo renderSwitched(Lv2Plugin& lv2, const Stereo& input, size_t at, float before, float after,
                      bool inPlace = false) {
    Stereo output(input.frames());
    rely::forEachBlock(input.frames(), {kBlock}, [&](size_t, size_t pos, int32_t frames) {
        lv2.enabled = pos < at ? before : after;
        lv2.processSlice(input, output, pos, static_cast<uint32_t>(frames), inPlace);
    });
    return output;
}

// The first frame from which on `a` and `b` agree in every bit, on both channels.
size_t agreeFrom(const Stereo& a, const Stereo& b) {
    size_t from = a.frames();
    while (from > 0 && sameBits(a.left[from - 1], b.left[from - 1]) &&
           sameBits(a.right[from - 1], b.right[from - 1]))
        --from;
    return from;
}

struct Switch {
    const char* name;
    int32_t program;
    bool toOn;  // switched on from bypassed, or off
};

void PrintTo(const Switch& s, std::ostream* os) { *os << s.name; }

class Lv2BypassStep : public ::testing::TestWithParam<Switch> {};

// In the middle of the note: the steps while the fade runs stay within the largest step of the
// input and of the processed note around it, and the fade ends on the other side's bits.
TEST_P(Lv2BypassStep, StaysWithinTheSignalsOwnSteps) {
    const Switch& s = GetParam();
    const Stereo input = lowNote(44100);
    const size_t at = 86 * kBlock;  // about half a second in
    Lv2Plugin reference(kRate), switched(kRate);
    ASSERT_TRUE(reference.ok() && switched.ok());
    switched.enabled = s.toOn ? 0.0f : 1.0f;
    for (Lv2Plugin* lv2 : {&reference, &switched}) {
        lv2->instance.activate();
        ASSERT_EQ(lv2->applyPreset(s.program, twin::programChunk(s.program)), LV2_STATE_SUCCESS);
    }
    const Stereo on = reference.render(input, {kBlock}, false);
    const Stereo out =
        renderSwitched(switched, input, at, s.toOn ? 0.0f : 1.0f, s.toOn ? 1.0f : 0.0f);
    const Stereo& landing = s.toOn ? on : input;
    const size_t end = agreeFrom(out, landing);
    ASSERT_GT(end, at);
    EXPECT_LE(end - at, kLongestFade);

    const size_t fade = end - at;
    const float fadeStep = largestStep(out.left, at, end + 1);
    const float ownStep = std::max(largestStep(input.left, at - fade, end + fade),
                                   largestStep(on.left, at - fade, end + fade));
    const float hardStep = s.toOn ? std::fabs(on.left[at] - input.left[at - 1])
                                  : std::fabs(input.left[at] - on.left[at - 1]);
    std::printf(
        "[ figures  ] %s: fade of %zu frames, largest step %.4f; the signal's own %.4f; a "
        "hard switch %.4f\n",
        s.name, fade, fadeStep, ownStep, hardStep);
    EXPECT_LE(fadeStep, ownStep);
    EXPECT_LE(largestStep(out.right, at, end + 1), ownStep);
    EXPECT_EQ(rely::firstBitDifference(rely::head(out, at), rely::head(s.toOn ? input : on, at)),
              -1);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, Lv2BypassStep,
    ::testing::Values(Switch{"SubOnlyOff", 11, false}, Switch{"SubOnlyOn", 11, true},
                      Switch{"SubLayerOff", 0, false}, Switch{"DeepSubOn", 1, true}),
    [](const ::testing::TestParamInfo<Switch>& info) { return std::string(info.param.name); });

// Off, then on again, in odd blocks and in place, in both editions: from the end of the first
// fade the output is the input, bit for bit; the switch reads as a toggle (above 0 is on) and
// ignores NaN; from the end of the second fade it is, bit for bit, what an instance never
// switched off plays.
TEST(Lv2Bypass, OffPassesTheInputAndOnComesBackInStep) {
    for (const char* uri : {twin::kUri, twin::kMonoUri}) {
        SCOPED_TRACE(uri);
        const Stereo input =
            rely::musicSignal(static_cast<size_t>(rely::scaled(32768)), kRate, 0.6f, 40);
        const std::vector<int32_t> blocks = {333, 64, 1, 1000, 7};
        Lv2Plugin reference(kRate, true, uri), switched(kRate, true, uri);
        ASSERT_TRUE(reference.ok() && switched.ok());
        reference.instance.activate();
        switched.instance.activate();
        const Stereo on = reference.render(input, blocks, true);

        const size_t off = input.frames() / 4, back = input.frames() * 3 / 4;
        const float nan = std::numeric_limits<float>::quiet_NaN();
        Stereo out(input.frames());
        rely::forEachBlock(input.frames(), blocks, [&](size_t block, size_t pos, int32_t frames) {
            const float offValues[] = {0.0f, -1.0f, nan};
            const float onValues[] = {1.0f, 0.5f, nan};
            switched.enabled =
                pos < off || pos >= back ? onValues[block % 3] : offValues[block % 3];
            if (block == 0) switched.enabled = 1.0f;
            switched.processSlice(input, out, pos, static_cast<uint32_t>(frames), true);
        });
        const int32_t channels = switched.channels();
        auto channelsOf = [channels](Stereo audio) {
            if (channels == 1) audio.right = audio.left;
            return audio;
        };
        const Stereo got = channelsOf(out), dry = channelsOf(input), wet = channelsOf(on);
        EXPECT_EQ(rely::firstBitDifference(rely::head(got, off), rely::head(wet, off)), -1);
        size_t bypassedFrom = off;
        while (bypassedFrom < back && !(sameBits(got.left[bypassedFrom], dry.left[bypassedFrom]) &&
                                        sameBits(got.right[bypassedFrom], dry.right[bypassedFrom])))
            ++bypassedFrom;
        ASSERT_LE(bypassedFrom - off, kLongestFade);
        for (size_t i = bypassedFrom; i < back; ++i) {
            ASSERT_TRUE(sameBits(got.left[i], dry.left[i]) && sameBits(got.right[i], dry.right[i]))
                << "frame " << i << " is not the input";
        }
        const size_t inStepFrom = agreeFrom(got, wet);
        EXPECT_GE(inStepFrom, back);
        EXPECT_LE(inStepFrom - back, kLongestFade);
        ASSERT_GT(rely::rms(wet, back, wet.frames()), 0.01);
    }
}

// Switched off before activation, the plug-in starts bypassed, without a fade.
TEST(Lv2Bypass, ActivatedOffStartsBypassed) {
    Lv2Plugin lv2(kRate);
    ASSERT_TRUE(lv2.ok());
    lv2.enabled = 0.0f;
    lv2.instance.activate();
    const Stereo input = rely::musicSignal(4096, kRate, 0.6f, 41);
    EXPECT_EQ(rely::firstBitDifference(lv2.render(input, {512}, false), input), -1);
}

}  // namespace
