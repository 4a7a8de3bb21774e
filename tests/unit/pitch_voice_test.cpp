#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "float_bits.h"
#include "kernel_set.h"
#include "pitch_voice.h"
#include "plain_splice_search.h"
#include "voice_bank.h"
#include "voice_on_ring.h"

namespace {

constexpr int32_t kMask = VoiceRing::kBaseSize - 1;

std::unique_ptr<VoiceOnRing> makeVoice(bool tight, float ratio, int32_t scale = 1) {
    return std::make_unique<VoiceOnRing>(tight, ratio, scale);
}

// Uniform in [-1, 1).
float noise(std::mt19937& rng) {
    return static_cast<float>(rng() >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

// Writes samples[j] at delay `delay - j` behind the write head: the segment a search compares
// when it looks at candidate delay `delay`.
void writeSegment(VoiceOnRing& v, int32_t delay, const std::vector<float>& samples) {
    for (size_t j = 0; j < samples.size(); ++j) {
        v.ring.put(v.ring.writeIndex() - delay + static_cast<int32_t>(j), samples[j]);
    }
}

// A search state: mode, ratio and delay on a silent ring with the write head mid-ring.
std::unique_ptr<VoiceOnRing> searchState(bool tight, float ratio, double delay, int32_t scale = 1) {
    auto v = makeVoice(tight, ratio, scale);
    v->ring.moveWriteIndex(5000);
    v->heads.delay = delay;
    return v;
}

// Fills the segment under the main head, the search's reference, with noise and returns it.
std::vector<float> noiseReference(VoiceOnRing& v, int32_t count, std::mt19937& rng) {
    std::vector<float> ref(count);
    for (float& x : ref) x = noise(rng);
    writeSegment(v, static_cast<int32_t>(v.heads.delay), ref);
    return ref;
}

int32_t chosenLag(const VoiceOnRing& v, double target) {
    return static_cast<int32_t>(v.heads.spliceDelay - target);
}

using testfx::bitsOf;

// ---------------------------------------------------------------------------------------------
// Timing of the first search after clear, on a silent input (every score is the penalty alone,
// so lag 0 wins and the splice head starts exactly at the target).

struct FirstSearchCase {
    const char* why;
    bool tight;
    float ratio;
    int32_t searchSample;  // 1-based sample on which the search runs
    double delayAtSearch;
    int32_t fadeLength;
    double target;
    int32_t crossfadeSamples;  // c steps of 1/c in float fall just short of 1: one sample more
};

const FirstSearchCase kFirstSearches[] = {
    {"Smooth, octave down: 1002 + 0.5 k reaches 1644", false, 0.5f, 1284, 1644.0, 400, 620.0, 401},
    {"Smooth, octave up: 1002 - k reaches 360", false, 2.0f, 642, 360.0, 288, 1384.0, 289},
    {"Tight, fourth down: 716 + 0.25 k reaches 1072", true, 0.75f, 1424, 1072.0, 400, 560.0, 401},
};

TEST(PitchVoice, FirstSearchAfterClear) {
    for (const auto& c : kFirstSearches) {
        SCOPED_TRACE(c.why);
        auto v = makeVoice(c.tight, c.ratio);
        EXPECT_EQ(v->heads.delay, c.tight ? 716.0 : 1002.0);
        for (int32_t k = 1; k < c.searchSample; ++k) v->processSample(0.0f);
        ASSERT_FALSE(v->heads.splicing);
        v->processSample(0.0f);
        ASSERT_TRUE(v->heads.splicing);
        EXPECT_EQ(v->heads.delay, c.delayAtSearch);
        EXPECT_EQ(v->heads.fadeStep, 1.0f / static_cast<float>(c.fadeLength));
        EXPECT_EQ(v->heads.fadePhase, 0.0f);
        EXPECT_EQ(v->heads.spliceDelay, c.target);
        // The crossfade ends on the sample whose phase sum reaches 1.
        int32_t samples = 0;
        while (v->heads.splicing && samples < 1000) {
            v->processSample(0.0f);
            ++samples;
        }
        EXPECT_EQ(samples, c.crossfadeSamples);
    }
}

// At scale 2 and 4 (the higher sample rates) every distance is that many times as long: the start,
// the triggers, the jump, the crossfade and so the time to the first search.
TEST(PitchVoice, FirstSearchAfterClearAtEachScale) {
    for (int32_t scale : {2, 4}) {
        for (const auto& c : kFirstSearches) {
            SCOPED_TRACE(::testing::Message() << c.why << ", scale " << scale);
            auto v = makeVoice(c.tight, c.ratio, scale);
            EXPECT_EQ(v->heads.delay, (c.tight ? 716.0 : 1002.0) * scale);
            for (int32_t k = 1; k < c.searchSample * scale; ++k) v->processSample(0.0f);
            ASSERT_FALSE(v->heads.splicing);
            v->processSample(0.0f);
            ASSERT_TRUE(v->heads.splicing);
            EXPECT_EQ(v->heads.delay, c.delayAtSearch * scale);
            EXPECT_EQ(v->heads.fadeStep, 1.0f / static_cast<float>(c.fadeLength * scale));
            EXPECT_EQ(v->heads.spliceDelay, c.target * scale);
            int32_t samples = 0;
            while (v->heads.splicing && samples < 2000) {
                v->processSample(0.0f);
                ++samples;
            }
            EXPECT_NEAR(samples, c.fadeLength * scale, 1);
        }
    }
}

// The ring in use grows with the scale: a read 12000 samples back finds its sample at scale 2,
// the write head wraps at 4 x 8192 at scale 4, and the delay is held within 4 x 8176 there.
TEST(PitchVoice, ScaledVoiceUsesTheLongerRing) {
    auto v = makeVoice(false, 1.0f, 2);  // ratio 1: the head stays put and never searches
    v->heads.delay = 12000.0;
    for (int32_t i = 0; i < 13000; ++i) {
        const float out = v->processSample(static_cast<float>(i));
        if (i >= 12000) {
            ASSERT_EQ(out, static_cast<float>(i - 12000)) << i;
        }
    }

    auto w = makeVoice(false, 0.2f, 4);
    w->ring.moveWriteIndex(4 * VoiceRing::kBaseSize - 1);
    w->heads.delay = 4 * 8176.0 - 0.1;
    w->processSample(0.5f);
    EXPECT_EQ(w->ring.writeIndex(), 0);
    EXPECT_EQ(w->ring.samples()[0], 0.5f);
    EXPECT_EQ(w->heads.delay, 4 * 8176.0);
}

TEST(PitchVoice, ClearKeepsRatioModeAndFadeState) {
    auto v = makeVoice(true, 2.0f);
    v->ring.put(17, 0.5f);
    v->ring.moveWriteIndex(300);
    v->heads.splicing = true;
    v->heads.spliceDelay = 123.5;
    v->heads.fadePhase = 0.25f;
    v->heads.fadeStep = 0.125f;
    v->clear();
    EXPECT_EQ(v->ring.samples()[17], 0.0f);
    EXPECT_EQ(v->ring.writeIndex(), 0);
    EXPECT_FALSE(v->heads.splicing);
    EXPECT_EQ(v->heads.delay, 716.0);
    EXPECT_EQ(v->heads.spliceDelay, 123.5);
    EXPECT_EQ(v->heads.fadePhase, 0.25f);
    EXPECT_EQ(v->heads.fadeStep, 0.125f);
    EXPECT_EQ(v->voice.ratio(), 2.0f);
    EXPECT_TRUE(v->voice.tight());
    // The first sample after clear lands at index 1.
    v->processSample(0.75f);
    EXPECT_EQ(v->ring.samples()[1], 0.75f);
}

// ---------------------------------------------------------------------------------------------
// findSplice on its own.

TEST(PitchVoice, CrossfadeLengthFollowsRatio) {
    const struct {
        float ratio;
        int32_t fadeLength;
        const char* why;
    } cases[] = {
        {0.25f, 384, "288 / 0.75"},
        {0.5f, 400, "576 limited to 400"},
        {0.75f, 400, "|1 - ratio| below 0.25 counts as 0.25"},
        {0.2f, 360, "288 / 0.8"},
        {1.0f, 400, "no pitch change: the 0.25 floor"},
        {2.0f, 288, "288 / 1"},
        {4.0f, 96, "288 / 3"},
        {5.0f, 72, "288 / 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto v = searchState(false, c.ratio, c.ratio < 1.0f ? 1644.0 : 360.0);
        v->heads.fadePhase = 0.5f;
        v->findSplice();
        EXPECT_TRUE(v->heads.splicing);
        EXPECT_EQ(v->heads.fadePhase, 0.0f);
        EXPECT_EQ(v->heads.fadeStep, 1.0f / static_cast<float>(c.fadeLength));
    }
}

TEST(PitchVoice, TargetKeepsTheFractionOfTheDelay) {
    const struct {
        bool tight;
        float ratio;
        double delay;
        double spliceDelay;
    } cases[] = {
        {false, 0.5f, 1644.25, 620.25},  // 1024 back, silent ring: lag 0
        {false, 1.5f, 359.75, 1383.75},  // 1024 forward
        {true, 0.75f, 1072.5, 560.5},    // 512 back
        {true, 4.0f, 200.125, 712.125},  // 512 forward
    };
    for (const auto& c : cases) {
        auto v = searchState(c.tight, c.ratio, c.delay);
        v->findSplice();
        EXPECT_EQ(v->heads.spliceDelay, c.spliceDelay) << c.delay;
        EXPECT_EQ(v->heads.delay, c.delay) << "the search leaves the main head alone";
    }
}

// Searches of the worked examples: the state when the search runs, the window length `count`
// that follows from it and the target delay.
struct SearchAt {
    bool tight;
    float ratio;
    double delay;
    int32_t count;
    double target;
};
constexpr SearchAt kSmoothOctaveDown{false, 0.5f, 1644.0, 200, 620.0};  // 0.5 x 400
constexpr SearchAt kSmoothOctaveUp{false, 2.0f, 360.0, 320, 1384.0};    // 360 - 40, below 576
constexpr SearchAt kTightFourthDown{true, 0.75f, 1072.0, 300, 560.0};   // 0.75 x 400
// The fourth down 3 cents flat (0.7487): an odd count, truncated from 0.7487 x 400.
constexpr SearchAt kTightFourthDownDetuned{true, 0.7487f, 1072.0, 299, 560.0};
constexpr SearchAt kSmoothTwoUpShort{false, 4.0f, 100.0, 64, 1124.0};     // 100 - 40, raised to 64
constexpr SearchAt kSmoothOctaveUpFar{false, 2.0f, 6600.0, 576, 7624.0};  // 2 x 288

std::unique_ptr<VoiceOnRing> searchState(const SearchAt& at) {
    return searchState(at.tight, at.ratio, at.delay);
}

// The window: a candidate that equals the reference on every second sample below `count` must
// win over one that differs only at offset count - 2, while garbage at odd offsets and at offset
// `count` (the first one left out) must not matter.
TEST(PitchVoice, SearchComparesEverySecondSampleOfTheWindow) {
    const struct {
        const char* why;
        SearchAt at;
        int32_t exactLag;
        int32_t nearLag;  // closer to the target, so it would win if the window were shorter
    } cases[] = {
        {"Smooth 0.5", kSmoothOctaveDown, 300, -100},
        {"Smooth 2", kSmoothOctaveUp, 300, -100},
        {"Tight 0.75, at the first lag scored", kTightFourthDown, -252, 80},
        {"Smooth 4 at a short delay", kSmoothTwoUpShort, 300, -100},
    };
    std::mt19937 rng(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto v = searchState(c.at);
        const int32_t count = c.at.count;
        std::vector<float> ref = noiseReference(*v, count, rng);
        ref[count - 2] = 10.0f;
        writeSegment(*v, static_cast<int32_t>(c.at.delay), ref);

        std::vector<float> exact = ref;
        for (int32_t j = 1; j < count; j += 2) exact[j] = 50.0f;
        exact.push_back(100.0f);
        writeSegment(*v, static_cast<int32_t>(c.at.target) + c.exactLag, exact);

        std::vector<float> near = ref;
        near[count - 2] = -10.0f;
        writeSegment(*v, static_cast<int32_t>(c.at.target) + c.nearLag, near);

        v->findSplice();
        EXPECT_EQ(chosenLag(*v, c.at.target), c.exactLag);
    }
}

// Candidate delays outside [count + 8, 7592] are not scored even when they match perfectly.
TEST(PitchVoice, SearchSkipsCandidatesOutsideTheRing) {
    const struct {
        const char* why;
        SearchAt at;
        int32_t copyLag;
        bool scored;
    } cases[] = {
        {"Tight 0.75: delay 306 is below 300 + 8", kTightFourthDown, -254, false},
        {"Tight 0.75: delay 308 is the first scored", kTightFourthDown, -252, true},
        // With an odd count the bound 307 falls between two lags of the grid.
        {"Tight 0.7487: delay 306 is below 299 + 8", kTightFourthDownDetuned, -254, false},
        {"Tight 0.7487: delay 308 is the first scored", kTightFourthDownDetuned, -252, true},
        {"Smooth 2 far back: delay 7594 is beyond 7592", kSmoothOctaveUpFar, -30, false},
        {"Smooth 2 far back: delay 7592 is the last scored", kSmoothOctaveUpFar, -32, true},
    };
    std::mt19937 rng(11);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto v = searchState(c.at);
        const std::vector<float> ref = noiseReference(*v, c.at.count, rng);
        writeSegment(*v, static_cast<int32_t>(c.at.target) + c.copyLag, ref);
        v->findSplice();
        EXPECT_EQ(chosenLag(*v, c.at.target) == c.copyLag, c.scored) << chosenLag(*v, c.at.target);
    }
}

TEST(PitchVoice, EqualScoresGoToTheMoreNegativeLag) {
    const struct {
        std::vector<int32_t> copyLags;
        int32_t chosen;
    } cases[] = {
        {{-100, 100}, -100},  // identical copies, identical penalties
        {{100}, 100},         // each copy alone is found
        {{-100}, -100},
    };
    for (const auto& c : cases) {
        std::mt19937 rng(3);
        auto v = searchState(kSmoothOctaveDown);
        const std::vector<float> ref = noiseReference(*v, kSmoothOctaveDown.count, rng);
        for (int32_t lag : c.copyLags)
            writeSegment(*v, static_cast<int32_t>(kSmoothOctaveDown.target) + lag, ref);
        v->findSplice();
        EXPECT_EQ(chosenLag(*v, kSmoothOctaveDown.target), c.chosen);
    }
}

// ---------------------------------------------------------------------------------------------
// processSample.

// The main head reads a ring of ones and the splice head a stretch of zeros, so the output is
// 1 - W for the smoothstep weight W of the phase before each sample's update.
TEST(PitchVoice, CrossfadeWeightsAndTheCompletingSample) {
    const struct {
        const char* why;
        double spliceDelay;
        bool searchesAgain;
    } cases[] = {
        {"completion far back: delay 3002.5 is past the trigger", 3000.0, true},
        {"completion short of the trigger", 1200.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto v = searchState(false, 0.5f, 1000.0);
        for (int32_t i = 0; i < VoiceRing::kBaseSize; ++i) v->ring.put(i, 1.0f);
        writeSegment(*v, static_cast<int32_t>(c.spliceDelay) + 10, std::vector<float>(24, 0.0f));
        v->heads.splicing = true;
        v->heads.spliceDelay = c.spliceDelay;
        v->heads.fadePhase = 0.0f;
        v->heads.fadeStep = 0.25f;
        const float expected[] = {1.0f, 0.84375f, 0.5f, 0.15625f};
        for (int k = 0; k < 3; ++k) EXPECT_EQ(v->processSample(1.0f), expected[k]) << k;
        EXPECT_TRUE(v->heads.splicing);
        EXPECT_EQ(v->heads.delay, 1001.5);
        const double spliceBefore = v->heads.spliceDelay;
        EXPECT_EQ(v->processSample(1.0f), expected[3]);
        // The main head jumps to the advanced splice head and advances once more.
        EXPECT_EQ(v->heads.delay, spliceBefore + 2 * 0.5);
        EXPECT_EQ(v->heads.splicing, c.searchesAgain);
    }
}

TEST(PitchVoice, DelayStaysInsideTheRingButTheSpliceHeadIsFree) {
    const struct {
        const char* why;
        float ratio;
        bool splicing;
        double delay;
        double spliceDelay;
        double delayAfter;
        double spliceDelayAfter;  // checked only while crossfading
    } cases[] = {
        {"following past the top, after a search", 0.2f, false, 8175.9, 0.0, 8176.0, 0.0},
        {"crossfading past the top", 0.2f, true, 8175.9, 9000.0, 8176.0, 9000.8},
        {"following below the bottom, after a search", 5.0f, false, 5.0, 0.0, 4.0, 0.0},
        {"crossfading below the bottom", 5.0f, true, 6.0, 2.0, 4.0, -2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto v = searchState(false, c.ratio, c.delay);
        v->heads.splicing = c.splicing;
        v->heads.spliceDelay = c.spliceDelay;
        v->heads.fadePhase = 0.0f;
        v->heads.fadeStep = 0.01f;
        v->processSample(0.0f);
        EXPECT_EQ(v->heads.delay, c.delayAfter);
        EXPECT_TRUE(v->heads.splicing);
        if (c.splicing) {
            EXPECT_NEAR(v->heads.spliceDelay, c.spliceDelayAfter, 1e-6);
        }
    }
}

// Reads at a fixed delay (ratio 1 does not move the head, and a delay above 360 does not
// search). Four ring samples sit at c - 1 .. c + 2 for c = floor(write head - delay).
TEST(PitchVoice, InterpolatedRead) {
    const struct {
        const char* why;
        int32_t writeIndexBefore;
        double delay;
        float x[4];
        float expected;
        float tolerance;
    } cases[] = {
        {"t = 0 gives x0", 4000, 1001.0, {0, 1, 0, 0}, 1.0f, 0.0f},
        {"t = 0.5", 4000, 1000.5, {0, 1, 0, 0}, 0.5625f, 0.0f},
        {"t just below 1 approaches x1", 4000, 1000.0 + 0x1p-20, {0, 1, 0, 0}, 0.0f, 1e-5f},
        // pos - c = 1 - 2^-40 becomes t = 1.0 in float. The cubic at t = 1 rounds away from
        // x1 (what a read of the next index at t = 0 gives, -0x1.c28f5cp-4) and from its value at
        // the largest float below 1 (-0x1.c28f80p-4).
        {"t rounding to 1.0 is kept",
         4000,
         1000.0 + 0x1p-40,
         {0.52f, -1.0f, -0.11f, 0.44f},
         -0x1.c28f70p-4f,
         0.0f},
        // After the write head wraps to 0, delay 0.5 reads around indices 8190, 8191, 0, 1.
        {"across the wrap", 8191, 0.5, {0, 1, 0, 0}, 0.5625f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto v = searchState(false, 1.0f, c.delay);
        v->ring.moveWriteIndex(c.writeIndexBefore);
        const double pos = ((c.writeIndexBefore + 1) & kMask) - c.delay;
        const int32_t base = static_cast<int32_t>(std::floor(pos));
        for (int32_t i = 0; i < 4; ++i) v->ring.put(base - 1 + i, c.x[i]);
        const float y = v->processSample(0.0f);
        EXPECT_EQ(v->ring.writeIndex(), (c.writeIndexBefore + 1) & kMask);
        EXPECT_NEAR(y, c.expected, c.tolerance);
        if (c.tolerance == 0.0f) {
            EXPECT_EQ(y, c.expected);
        }
    }
}

// A bass note with a plucked partial and a slow vibrato on top, sampled at 44.1 kHz times scale.
float musical(int32_t i, int32_t scale = 1) {
    const double t = i / (44100.0 * scale);
    const double pluck = std::exp(-3.0 * std::fmod(t, 0.7));
    return static_cast<float>(
        0.4 * std::sin(2 * M_PI * 82.4 * t) +
        0.3 * pluck * std::sin(2 * M_PI * 329.6 * t + 0.2 * std::sin(2 * M_PI * 5 * t)) +
        0.1 * std::sin(2 * M_PI * 1318.5 * t));
}

// The engine's search against the plain one: the same offsets and lane order give the same bits;
// running sums give the same lag on these signals.
void compareWithThePlainReading(int32_t scale) {
    std::mt19937 rng(2024);
    const float engineRatios[] = {0.25f, 0.5f, 0.75f, 1.5f, 2.0f, 4.0f};
    const int32_t ringSize = VoiceRing::kBaseSize * scale;
    for (int32_t trial = 0; trial < 120; ++trial) {
        const bool tight = (trial & 1) != 0;
        // Engine ratios detuned flat (down) or sharp (up) by up to 50 cents, then any ratio.
        float ratio = engineRatios[trial % 6];
        const float cents = static_cast<float>(rng() % 51);
        ratio *= std::exp2((ratio < 1.0f ? -cents : cents) / 1200.0f);
        if (trial >= 96) ratio = 0.2f + 4.8f * (noise(rng) * 0.5f + 0.5f);
        // Delays around each trigger, and anywhere in the ring for the bounds and long windows.
        double delay;
        if (trial < 72) {
            delay = ratio < 1.0f ? (tight ? 1072.0 : 1644.0) * scale + (rng() % (64 * scale)) * 0.25
                                 : 360.0 * scale - (rng() % (1200 * scale)) * 0.25;
        } else {
            delay = 4.0 + (rng() % (65376 * scale)) * 0.125;
        }
        auto v = searchState(tight, ratio, delay, scale);
        v->ring.moveWriteIndex(static_cast<int32_t>(rng() & (ringSize - 1)));
        const int32_t kind = trial % 3;
        for (int32_t i = 0; i < ringSize; ++i) {
            const int32_t age =
                (v->ring.writeIndex() - i) & (ringSize - 1);  // samples back from the write head
            v->ring.put(i, kind == 0   ? noise(rng)
                           : kind == 1 ? musical(ringSize - age, scale)
                                       : musical(3 * age, scale) * noise(rng));
        }
        const double plain = plainSpliceDelay<1>(v->voice, v->ring);
        const double laned = plainSpliceDelay<4>(v->voice, v->ring);
        v->findSplice();
        SCOPED_TRACE(::testing::Message()
                     << "trial " << trial << " ratio " << ratio << " delay " << delay);
        EXPECT_EQ(bitsOf(v->heads.spliceDelay), bitsOf(laned));
        EXPECT_EQ(v->heads.spliceDelay, plain);
    }
}

TEST(PitchVoice, SearchMatchesThePlainReading) { compareWithThePlainReading(1); }

// Lags and offsets step by twice the scale; the widened copy takes one sample per step.
TEST(PitchVoice, ScaledSearchMatchesThePlainReading) {
    for (int32_t scale : {2, 4}) {
        SCOPED_TRACE(::testing::Message() << "scale " << scale);
        compareWithThePlainReading(scale);
    }
}

// The bank runs its four voices in lanes, a chunk at a time, and skips their reads while the ring
// and the input hold only +0.0. Against the plain path one sample at a time, it gives the same
// bits through searches, crossfades, the ring's wrap, silence long enough to fill the ring (+0.0;
// -0.0 takes the full path) and the music resuming, for both modes, engine ratios and the
// extremes, and a scaled ring.
TEST(VoiceBank, LanesChunksAndSilenceGiveTheBitsOfThePlainPath) {
    std::mt19937 rng(21);
    std::vector<float> in;
    const auto append = [&in](size_t n, auto sample) {
        for (size_t i = 0; i < n; ++i) in.push_back(sample(static_cast<int32_t>(i)));
    };
    append(12000, [&rng](int32_t) { return noise(rng); });
    append(20000, [](int32_t) { return 0.0f; });
    append(3000, [](int32_t i) { return musical(i); });
    append(9000, [](int32_t) { return -0.0f; });
    append(17000, [](int32_t) { return 0.0f; });
    append(6000, [&rng](int32_t i) { return musical(i) * noise(rng); });
    const size_t frames = in.size();
    constexpr int32_t kVoices = VoiceBank::kVoices;

    const float ratioSets[][kVoices] = {
        {0.25f, 0.5f, 2.0f, 4.0f},
        {0.2f, 0.75f, 1.0f, 5.0f},
        {0.2428f, 0.7286f, 1.5f, 4.1172f},
    };
    for (const bool tight : {false, true}) {
        for (const auto& ratios : ratioSets) {
            for (const int32_t scale : {1, 2}) {
                SCOPED_TRACE(::testing::Message()
                             << "tight " << tight << " ratios " << ratios[0] << " scale " << scale);
                const auto setUp = [&](VoiceBank& b) {
                    for (int32_t v = 0; v < kVoices; ++v) {
                        b.voices[v].setRatio(ratios[v]);
                        b.voices[v].setTight(tight);
                    }
                    b.setScale(scale);
                };
                auto plain = std::make_unique<VoiceBank>();
                setUp(*plain);
                std::vector<float> expected(frames * kVoices), actual(frames * kVoices);
                for (size_t i = 0; i < frames; ++i) {
                    processVoicesPlain(plain->ring, plain->voices, kVoices, &in[i],
                                       &expected[i * kVoices], 1);
                }
                for (const KernelSet& set : runnableKernelSets()) {
                    SCOPED_TRACE(set.name);
                    auto bank = std::make_unique<VoiceBank>();
                    setUp(*bank);
                    auto* out = reinterpret_cast<float(*)[kVoices]>(actual.data());
                    bool skipped = false;
                    for (size_t i = 0, n = 1; i < frames; i += n, n = n % 190 + 37) {
                        n = std::min(n, frames - i);
                        skipped = skipped || (i >= 12000 && bank->ring.silent());
                        bank->process(set, in.data() + i, out + i, static_cast<int32_t>(n));
                    }
                    EXPECT_TRUE(skipped) << "the silence filled the ring";
                    for (size_t k = 0; k < frames * kVoices; ++k) {
                        ASSERT_EQ(bitsOf(actual[k]), bitsOf(expected[k]))
                            << "frame " << k / kVoices << " voice " << k % kVoices;
                    }
                    for (int32_t v = 0; v < kVoices; ++v) {
                        EXPECT_EQ(bitsOf(bank->voices[v].heads.delay),
                                  bitsOf(plain->voices[v].heads.delay));
                        EXPECT_EQ(bitsOf(bank->voices[v].heads.spliceDelay),
                                  bitsOf(plain->voices[v].heads.spliceDelay));
                    }
                }
            }
        }
    }
}

// A short sound that ends on a block's last frame, a little more silence than the ring holds, then
// sound again, in blocks whose chunks do not divide the ring: the bank takes its silent path only
// once the sound has left the ring, so nothing of it comes back in the voices when the sound
// resumes.
TEST(VoiceBank, SilenceAfterAShortSoundLeavesNoGhostAtAnyBlockSize) {
    constexpr int32_t kVoices = VoiceBank::kVoices;
    const float ratios[kVoices] = {0.25f, 0.5f, 2.0f, 4.0f};
    for (const int32_t block : {100, 7, 120}) {
        SCOPED_TRACE(::testing::Message() << "blocks of " << block);
        std::mt19937 rng(static_cast<uint32_t>(block));
        const size_t soundEnd = static_cast<size_t>(10 * block);
        std::vector<float> in(soundEnd, 0.0f);
        for (size_t i = soundEnd - 3; i < soundEnd; ++i) in[i] = 0.8f * noise(rng);
        in.resize(in.size() + 8400, 0.0f);
        const size_t silenceEnd = in.size();
        for (int32_t i = 0; i < 9000; ++i) in.push_back(musical(i));
        const size_t frames = in.size();

        const auto setUp = [&](VoiceBank& b) {
            b.setScale(1);
            for (int32_t v = 0; v < kVoices; ++v) b.voices[v].setRatio(ratios[v]);
        };
        auto plain = std::make_unique<VoiceBank>();
        setUp(*plain);
        std::vector<float> expected(frames * kVoices), actual(frames * kVoices);
        processVoicesPlain(plain->ring, plain->voices, kVoices, in.data(), expected.data(),
                           static_cast<int32_t>(frames));
        for (const KernelSet& set : runnableKernelSets()) {
            SCOPED_TRACE(set.name);
            auto bank = std::make_unique<VoiceBank>();
            setUp(*bank);
            auto* out = reinterpret_cast<float(*)[kVoices]>(actual.data());
            bool shortcut = false;
            for (size_t i = 0; i < frames; i += static_cast<size_t>(block)) {
                const size_t n = std::min(frames - i, static_cast<size_t>(block));
                shortcut =
                    shortcut || (bank->ring.silent() && i >= soundEnd && i + n <= silenceEnd);
                bank->process(set, in.data() + i, out + i, static_cast<int32_t>(n));
            }
            EXPECT_TRUE(shortcut) << "the silence outlasted the ring";
            for (size_t k = 0; k < frames * kVoices; ++k) {
                ASSERT_EQ(bitsOf(actual[k]), bitsOf(expected[k]))
                    << "frame " << k / kVoices << " voice " << k % kVoices;
            }
        }
    }
}

// A splice that lands close behind the newest sample, with the read heads moving fast toward it:
// the bank's chunk, if it ran ahead of those reads, would read input that is not there yet. The
// ring repeats the search's window at a short candidate delay, so that the search picks it; every
// chunk still gives the bits of the plain path, whichever voice is the fast one (the voices before
// it have run the chunk by then, and must be undone too).
TEST(VoiceBank, SplicesCloseBehindTheNewestSampleGiveTheBitsOfThePlainPath) {
    constexpr int32_t kVoices = VoiceBank::kVoices;
    std::vector<std::pair<int32_t, int32_t>> runs;  // the fast voice, the candidate delay
    for (int32_t fast = 0; fast < kVoices; ++fast)
        for (const int32_t delay : {330, 420, 520, 900}) runs.emplace_back(fast, delay);
    for (const auto& run : runs) {
        // Named copies, not a structured binding: the lambda below captures them.
        const int32_t fast = run.first, candidateDelay = run.second;
        SCOPED_TRACE(::testing::Message()
                     << "candidate delay " << candidateDelay << ", fast voice " << fast);
        std::mt19937 rng(static_cast<uint32_t>(candidateDelay));
        std::vector<float> ring(VoiceRing::kBaseSize);
        for (float& x : ring) x = noise(rng);
        // The window lies just behind the main head, which searches on its first sample.
        constexpr int32_t kHead = 100, kFirst = 1;
        for (int32_t k = 0; k < 64; ++k) {
            const int32_t window = kFirst - (kHead - 4) + k;
            ring[(window - (candidateDelay - (kHead - 4)) + VoiceRing::kBaseSize) %
                 VoiceRing::kBaseSize] =
                ring[(window + VoiceRing::kBaseSize) % VoiceRing::kBaseSize];
        }
        const auto setUp = [&](VoiceBank& b) {
            b.setScale(1);
            for (int32_t i = 0; i < VoiceRing::kBaseSize; ++i) b.ring.put(i, ring[i]);
            for (int32_t v = 0; v < kVoices; ++v) {
                b.voices[v].setRatio(v == fast ? 5.0f : 0.5f);
                b.voices[v].setTight(true);
                b.voices[v].heads.delay = kHead;
            }
        };
        auto plain = std::make_unique<VoiceBank>();
        setUp(*plain);
        std::vector<float> in(128);
        for (float& x : in) x = noise(rng);
        std::vector<float> expected(in.size() * kVoices), actual(in.size() * kVoices);
        for (size_t i = 0; i < in.size(); ++i) {
            processVoicesPlain(plain->ring, plain->voices, kVoices, &in[i], &expected[i * kVoices],
                               1);
        }
        for (const KernelSet& set : runnableKernelSets()) {
            SCOPED_TRACE(set.name);
            auto bank = std::make_unique<VoiceBank>();
            setUp(*bank);
            bank->process(set, in.data(), reinterpret_cast<float(*)[kVoices]>(actual.data()), 128);
            for (size_t k = 0; k < actual.size(); ++k) {
                ASSERT_EQ(bitsOf(actual[k]), bitsOf(expected[k]))
                    << "frame " << k / kVoices << " voice " << k % kVoices;
            }
            EXPECT_EQ(bank->ring.writeIndex(), plain->ring.writeIndex());
            for (int32_t v = 0; v < kVoices; ++v) {
                EXPECT_EQ(bitsOf(bank->voices[v].heads.spliceDelay),
                          bitsOf(plain->voices[v].heads.spliceDelay));
            }
        }
    }
}

}  // namespace
