// Audio no host should send, on either channel or both: the output stays finite and bounded
// throughout, the plug-in sounds exactly like a fresh instance after a reset, and without a
// reset it finds its way back to the sound of sane input by itself.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "reliability_support.h"

namespace {

constexpr double kRate = 44100.0;
constexpr int32_t kBlock = 256;
constexpr size_t kBefore = 2048;  // sane input first, so the voices and the gate are running
constexpr size_t kHostile = 2048;
constexpr size_t kAfter = 4096;  // compared with a fresh instance after the reset
// Without a reset the rings need one full turn (8192 frames) to forget the hostile input; the
// last kJudged frames of the recovery must sound like sane input again.
constexpr size_t kRecovery = 12288;
constexpr size_t kJudged = 2048;
constexpr int32_t kProgram = 4;  // "Classic 3 Oct": dry, one voice down and one up

struct Hostile {
    const char* name;
    float (*sample)(size_t frame, float sane);
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

const Hostile kHostileInputs[] = {
    {"NaN", [](size_t, float) { return kNaN; }},
    {"NaN every other frame", [](size_t i, float sane) { return i % 2 ? sane : kNaN; }},
    {"+infinity", [](size_t, float) { return kInf; }},
    {"-infinity", [](size_t, float) { return -kInf; }},
    {"infinity of both signs", [](size_t i, float) { return i % 3 ? kInf : -kInf; }},
    {"denormals", [](size_t i, float) { return i % 2 ? 1e-40f : -1.4e-45f; }},
    {"+1e30", [](size_t, float) { return 1e30f; }},
    {"-1e30", [](size_t, float) { return -1e30f; }},
    {"1e30 at the Nyquist rate", [](size_t i, float) { return i % 2 ? 1e30f : -1e30f; }},
    {"full-scale square at 100 Hz", [](size_t i, float) { return i % 441 < 220 ? 1.0f : -1.0f; }},
    {"full-scale square at the Nyquist rate", [](size_t i, float) { return i % 2 ? 1.0f : -1.0f; }},
    {"DC +1", [](size_t, float) { return 1.0f; }},
    {"DC -1", [](size_t, float) { return -1.0f; }},
};

enum class Side { Left, Right, Both };
const Side kSides[] = {Side::Left, Side::Right, Side::Both};
const char* sideName(Side side) {
    return side == Side::Left ? "left" : side == Side::Right ? "right" : "both";
}

// Sane input with frames [kBefore, kBefore + kHostile) replaced on the given side(s).
rely::Stereo withHostileSection(size_t frames, const Hostile& hostile, Side side) {
    rely::Stereo input = rely::musicSignal(frames, kRate);
    for (size_t i = kBefore; i < kBefore + kHostile; ++i) {
        if (side != Side::Right) input.left[i] = hostile.sample(i, input.left[i]);
        if (side != Side::Left) input.right[i] = hostile.sample(i, input.right[i]);
    }
    return input;
}

// The wet path alone: the dry path would mask a wet path gone silent.
std::unique_ptr<vhost::Instance> wetOnlyInstance() {
    auto instance = rely::openInstance();
    if (!instance) return nullptr;
    instance->setParameter(0, 0.0f);  // dry
    for (int32_t voice = 1; voice <= 4; ++voice) instance->setParameter(voice, 0.5f);
    instance->start(kRate, kBlock);
    return instance;
}

}  // namespace

TEST(HostileAudio, AfterAResetSoundsExactlyLikeAFreshInstance) {
    const rely::Stereo sane = rely::musicSignal(kAfter, kRate, 0.5f, 1);
    auto fresh = rely::startedInstance(kRate, kBlock);
    ASSERT_TRUE(fresh);
    fresh->dispatch(effSetProgram, 0, kProgram);
    const rely::Stereo expected = rely::render(*fresh, sane, kBlock);
    ASSERT_GT(rely::rms(expected, 0, kAfter), 0.01);

    for (const Hostile& hostile : kHostileInputs) {
        for (Side side : kSides) {
            SCOPED_TRACE(testing::Message() << hostile.name << " on " << sideName(side));
            auto instance = rely::startedInstance(kRate, kBlock);
            ASSERT_TRUE(instance);
            instance->dispatch(effSetProgram, 0, kProgram);
            const rely::Stereo attacked = rely::render(
                *instance, withHostileSection(kBefore + kHostile, hostile, side), kBlock);
            EXPECT_EQ(rely::firstOutOfBound(attacked), -1);

            instance->dispatch(effSetProgram, 0, kProgram);  // requests the reset
            const rely::Stereo out = rely::render(*instance, sane, kBlock);
            EXPECT_EQ(rely::firstBitDifference(out, expected), -1);
        }
    }
}

TEST(HostileAudio, WithoutAResetTheWetPathComesBackByItself) {
    const size_t frames = kBefore + kHostile + kRecovery;
    auto fresh = wetOnlyInstance();
    ASSERT_TRUE(fresh);
    const rely::Stereo saneOut = rely::render(*fresh, rely::musicSignal(frames, kRate), kBlock);
    const double saneLevel = rely::rms(saneOut, frames - kJudged, frames);
    ASSERT_GT(saneLevel, 0.01);

    for (const Hostile& hostile : kHostileInputs) {
        for (Side side : kSides) {
            SCOPED_TRACE(testing::Message() << hostile.name << " on " << sideName(side));
            auto instance = wetOnlyInstance();
            ASSERT_TRUE(instance);
            const rely::Stereo out =
                rely::render(*instance, withHostileSection(frames, hostile, side), kBlock);
            EXPECT_EQ(rely::firstOutOfBound(out), -1);
            // The splice points differ from the undisturbed run, so only the level can match.
            const double level = rely::rms(out, frames - kJudged, frames);
            EXPECT_GT(level, saneLevel * 0.5) << "sane level " << saneLevel;
            EXPECT_LT(level, saneLevel * 2.0) << "sane level " << saneLevel;
        }
    }
}
