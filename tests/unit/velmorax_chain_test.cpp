#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "float_bits.h"
#include "velmorax.h"
#include "velmorax_internals.h"

namespace {

using V = Velmorax;
using Internals = VelmoraxInternals;
using testfx::bitsOf;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// An engine driven directly, without the frame: what process writes, before the output scale.
struct Chain {
    explicit Chain(double rate = 44100.0) { fx.prepare(rate, 128); }

    void set(int32_t index, float plain) { fx.setParameterPlain(index, plain); }
    // Dry only: the four voice levels at 0, so the output does not depend on the voices.
    void dryOnly() {
        for (int32_t k : {V::kSub2, V::kSub1, V::kUp1, V::kUp2}) set(k, 0.0f);
        fx.reset();
    }

    void block(const float* const* in, float* const* out, int32_t frames, int32_t numInputs = 2,
               int32_t numOutputs = 2) {
        mpc::ProcessContext c;
        c.inputs = in;
        c.outputs = out;
        c.numInputs = numInputs;
        c.numOutputs = numOutputs;
        c.numFrames = frames;
        fx.process(c);
    }

    // Stereo in, stereo out, in blocks of blockSize.
    void run(const std::vector<float>& inL, const std::vector<float>& inR,
             int32_t blockSize = 128) {
        outL.assign(inL.size(), 0.0f);
        outR.assign(inR.size(), 0.0f);
        for (size_t at = 0; at < inL.size(); at += static_cast<size_t>(blockSize)) {
            const int32_t n = static_cast<int32_t>(std::min(inL.size() - at, size_t(blockSize)));
            const float* in[2] = {inL.data() + at, inR.data() + at};
            float* out[2] = {outL.data() + at, outR.data() + at};
            block(in, out, n);
        }
    }

    float one(float in) {
        const std::vector<float> x{in};
        run(x, x);
        return outL[0];
    }

    Velmorax fx;
    std::vector<float> outL, outR;
};

// A signal the voices have something to work on: two partials and a little noise.
std::vector<float> testSignal(size_t n, float frequency, uint32_t state) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        const float noise = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
        const float t = static_cast<float>(i) / 44100.0f;
        x[i] = 0.4f * std::sin(6.2831853f * frequency * t) +
               0.15f * std::sin(6.2831853f * 2.7f * frequency * t) + 0.05f * noise;
    }
    return x;
}

TEST(VelmoraxChain, DryPathLevelCurveGainAndClip) {
    struct Row {
        float dry, out, in, expected;
        const char* why;
    };
    const Row rows[] = {
        {100, 0, 0.4f, 0.6f, "1.5 x the input at 100 %"},
        {100, 0, 0.8f, 0.99950548f, "1.2 before the clip: 0.9 + 0.1 tanh(3)"},
        {100, 0, -0.8f, -0.99950548f, "the knee is odd"},
        {50, 0, 0.4f, 0.4f * 0.53033009f, "1.5 (p/100)^1.5 at 50 %"},
        {0, 0, 0.4f, 0.0f, "no dry at 0 %"},
        {100, -6, 0.4f, 0.6f * 0.50118723f, "-6 dB"},
        {100, 12, 0.1f, 0.15f * 3.98107171f, "+12 dB"},
        {100, -24, 0.5f, 0.75f * 0.06309573f, "-24 dB"},
    };
    for (const Row& row : rows) {
        Chain chain;
        chain.set(V::kDry, row.dry);
        chain.set(V::kOut, row.out);
        chain.dryOnly();
        // The first sample after reset already has the full level: levels start at their targets.
        EXPECT_NEAR(chain.one(row.in), row.expected, 2e-7f) << row.why;
    }
}

// One level moved alone between blocks, the others settled and no reset: the output starts as
// that of an instance left at the old level and ends as that of one set to the new level from the
// start (15 ms smoothing: 661 samples at 44.1 kHz), for each of the five levels.
TEST(VelmoraxChain, EachLevelMovedAloneGlidesToItsNewValue) {
    const std::vector<float> inL = testSignal(8192, 110.0f, 9), inR = testSignal(8192, 147.0f, 10);
    const std::vector<float> moreL = testSignal(4608, 131.0f, 11),
                             moreR = testSignal(4608, 175.0f, 12);
    // Sums of squared differences over [from, to).
    const auto apart = [](const std::vector<float>& a, const std::vector<float>& b, size_t from,
                          size_t to) {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i) sum += (a[i] - b[i]) * double(a[i] - b[i]);
        return sum;
    };
    for (int32_t level = 0; level < V::kNumLevels; ++level) {
        const int32_t moved = V::levelParameter(level);
        SCOPED_TRACE(::testing::Message() << "level " << level);
        Chain before, after, gliding;
        for (Chain* c : {&before, &after, &gliding}) {
            for (int32_t k = 0; k < V::kNumLevels; ++k) c->set(V::levelParameter(k), 50.0f);
            if (c == &after) c->set(moved, 100.0f);
            c->fx.reset();
            c->run(inL, inR);
        }
        gliding.set(moved, 100.0f);
        for (Chain* c : {&before, &after, &gliding}) c->run(moreL, moreR);
        const double step = apart(after.outL, before.outL, 0, 64);
        ASSERT_GT(step, 1e-3) << "the level makes a difference";
        EXPECT_LT(apart(gliding.outL, before.outL, 0, 64), 0.1 * step) << "no jump";
        const double late = apart(after.outL, before.outL, 4096, 4608);
        EXPECT_LT(apart(gliding.outL, after.outL, 4096, 4608), 1e-3 * late) << "arrives";
    }
}

TEST(VelmoraxChain, SoftClip) {
    struct Row {
        float in, expected;
    };
    const Row rows[] = {
        {0.0f, 0.0f},
        {0.5f, 0.5f},
        {0.9f, 0.9f},
        {-0.9f, -0.9f},
        {0.9000001f, 0.9000001f},  // continuous at the knee
        {0.85f, 0.85f},            // transparent up to the knee, not just at it
        {0.95f, 0.94621172f},      // 0.9 + 0.1 tanh(0.5): the knee starts at 0.9, not later
        {1.2f, 0.99950548f},
        {100.0f, 1.0f},
        {kInf, 1.0f},
        {-kInf, -1.0f},
        {kNaN, 0.0f},
    };
    for (const Row& row : rows) EXPECT_NEAR(softClip(row.in), row.expected, 1e-7f) << row.in;
}

TEST(VelmoraxChain, SilenceAndQuietInputKeepTheGateClosed) {
    Chain chain;
    chain.run(std::vector<float>(44100, 0.0f), std::vector<float>(44100, 0.0f));
    EXPECT_EQ(Internals::envelope(chain.fx), 0.0f);
    EXPECT_EQ(Internals::gate(chain.fx), 0.0f);

    // A steady 0.002 settles the envelope just below the 0.0025 threshold.
    chain.run(std::vector<float>(44100, 0.002f), std::vector<float>(44100, 0.002f));
    EXPECT_NEAR(Internals::envelope(chain.fx), 0.002f, 1e-5f);
    EXPECT_EQ(Internals::gate(chain.fx), 0.0f);

    // Louder input opens it on the first sample whose envelope passes the threshold.
    chain.run(std::vector<float>(1, 0.5f), std::vector<float>(1, 0.5f));
    EXPECT_GT(Internals::envelope(chain.fx), 0.0025f);
    EXPECT_GT(Internals::gate(chain.fx), 0.0f);
}

TEST(VelmoraxChain, GateOpensWithTheAttackTime) {
    struct Row {
        float attack;
        double milliseconds;  // 3 + 1500 (attack/100)^2
    };
    const Row rows[] = {{0, 3.0}, {50, 378.0}, {100, 1503.0}};
    for (const Row& row : rows) {
        Chain chain;
        chain.set(V::kAttack, row.attack);
        chain.fx.reset();
        // The envelope passes the threshold on the first sample, so the gate rises from there
        // with one time constant after this many samples.
        const size_t n = static_cast<size_t>(std::lround(row.milliseconds * 44.1));
        chain.run(std::vector<float>(n, 0.5f), std::vector<float>(n, 0.5f), 512);
        EXPECT_NEAR(Internals::gate(chain.fx), 1.0 - std::exp(-1.0), 2e-3) << row.attack;
    }
}

struct Coefficients {
    float b0, b1, b2, a1, a2;
    explicit Coefficients(const LowPass& f) : b0(f.b0), b1(f.b1), b2(f.b2), a1(f.a1), a2(f.a2) {}
    bool operator==(const Coefficients& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

Coefficients designed(float cutoff, float rate) {
    LowPass f;
    f.design(cutoff, rate);
    return Coefficients(f);
}

// The coefficients are redesigned only when the cutoff moved by 0.5 Hz or more. Until the first
// block after prepare the filter is the construction's pass-through, so a redesign shows.
TEST(VelmoraxChain, LowPassRedesignRule) {
    struct Row {
        float lastMinusCutoff;
        bool redesigned;
    };
    const Row rows[] = {{0.0f, false}, {0.49f, false}, {-0.49f, false},
                        {0.5f, true},  {-0.5f, true},  {100.0f, true}};
    for (const Row& row : rows) {
        Chain chain;
        chain.set(V::kFilter, 2000.0f);
        const float cutoff = chain.fx.plainValue(V::kFilter);
        Internals::lowPass(chain.fx).lastCutoff = cutoff + row.lastMinusCutoff;
        const float in = 0.0f;
        const float* ins[2] = {&in, &in};
        float out[2];
        float* outs[2] = {&out[0], &out[1]};
        chain.block(ins, outs, 1);
        const Coefficients now(Internals::lowPass(chain.fx));
        EXPECT_EQ(now == designed(cutoff, 44100.0f), row.redesigned) << row.lastMinusCutoff;
        EXPECT_EQ(now == Coefficients(LowPass{}), !row.redesigned) << row.lastMinusCutoff;
        EXPECT_EQ(Internals::lowPass(chain.fx).lastCutoff,
                  row.redesigned ? cutoff : cutoff + row.lastMinusCutoff);
    }
}

// An empty block still does the per-block work.
Coefficients designedFor(double rate, float cutoff, float* last = nullptr) {
    Chain chain(rate);
    chain.set(V::kFilter, cutoff);
    chain.block(nullptr, nullptr, 0);
    if (last != nullptr) *last = Internals::lowPass(chain.fx).lastCutoff;
    return Coefficients(Internals::lowPass(chain.fx));
}

TEST(VelmoraxChain, LowPassDesign) {
    // At 44100 Hz the 12000 Hz maximum lies below the 0.45 fs limit: the cookbook low-pass.
    float last = 0.0f;
    const Coefficients c = designedFor(44100.0, 12000.0f, &last);
    const double w = 2.0 * M_PI * 12000.0 / 44100.0;
    const double alpha = std::sin(w) / 1.4142;
    const double a0 = 1.0 + alpha;
    EXPECT_NEAR(c.b0, (1.0 - std::cos(w)) * 0.5 / a0, 1e-6);
    EXPECT_NEAR(c.b1, (1.0 - std::cos(w)) / a0, 1e-6);
    EXPECT_EQ(c.b2, c.b0);
    EXPECT_NEAR(c.a1, -2.0 * std::cos(w) / a0, 1e-6);
    EXPECT_NEAR(c.a2, (1.0 - alpha) / a0, 1e-6);
    EXPECT_EQ(last, 12000.0f);

    // At 22050 Hz both 12000 and 11000 Hz lie above 0.45 fs = 9922.5 Hz and share its design;
    // lastCutoff keeps the unlimited value.
    float highLast = 0.0f, alsoHighLast = 0.0f;
    const Coefficients high = designedFor(22050.0, 12000.0f, &highLast);
    const Coefficients alsoHigh = designedFor(22050.0, 11000.0f, &alsoHighLast);
    EXPECT_EQ(highLast, 12000.0f);
    EXPECT_NEAR(alsoHighLast, 11000.0f, 0.01f);
    EXPECT_EQ(high, alsoHigh);
    EXPECT_FALSE(high == designedFor(22050.0, 9000.0f));
}

// The designed filter's response, driven through process: unity gain at DC and -3 dB at the
// cutoff (quality factor 0.7071), at the ends of the "filter" range and at two rates.
TEST(VelmoraxChain, LowPassResponse) {
    const struct {
        float cutoff, rate;
    } rows[] = {
        {150.0f, 44100.0f}, {1000.0f, 44100.0f}, {12000.0f, 44100.0f}, {12000.0f, 96000.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.cutoff << " Hz at " << row.rate);
        LowPass dc;
        dc.design(row.cutoff, row.rate);
        float y = 0.0f;
        for (int i = 0; i < 20000; ++i) y = dc.process(1.0f);
        EXPECT_NEAR(y, 1.0f, 1e-4f);

        // Settled for a second, then the peak of the next tenth of a second.
        LowPass tone;
        tone.design(row.cutoff, row.rate);
        const int32_t settle = static_cast<int32_t>(row.rate), measure = settle / 10;
        float peak = 0.0f;
        for (int32_t i = 0; i < settle + measure; ++i) {
            const float out =
                tone.process(static_cast<float>(std::sin(2.0 * M_PI * row.cutoff * i / row.rate)));
            if (i >= settle) peak = std::max(peak, std::fabs(out));
        }
        EXPECT_NEAR(20.0 * std::log10(peak), -3.01, 0.05);
    }
}

TEST(VelmoraxChain, FirstBlockAfterResetRedesigns) {
    Chain chain;
    chain.block(nullptr, nullptr, 0);
    const Coefficients first(Internals::lowPass(chain.fx));
    Internals::lowPass(chain.fx) = LowPass{};
    chain.fx.reset();
    EXPECT_EQ(Internals::lowPass(chain.fx).lastCutoff, -1.0f);
    EXPECT_EQ(Coefficients(Internals::lowPass(chain.fx)), Coefficients(LowPass{}))
        << "reset leaves the coefficients";
    chain.block(nullptr, nullptr, 0);
    EXPECT_EQ(Coefficients(Internals::lowPass(chain.fx)), first);
    EXPECT_EQ(Internals::lowPass(chain.fx).lastCutoff, 12000.0f);
}

// The per-block values are computed again only when a parameter or the rate changed: a new gain
// takes effect on the next block, and a new rate gives the attack its new length in samples.
TEST(VelmoraxChain, PerBlockValuesFollowParametersAndRate) {
    Chain chain;
    chain.dryOnly();
    const struct {
        float out, expected;
    } gains[] = {{0, 0.6f}, {-6, 0.6f * 0.50118723f}, {-6, 0.6f * 0.50118723f}, {0, 0.6f}};
    for (const auto& row : gains) {
        chain.set(V::kOut, row.out);
        EXPECT_NEAR(chain.one(0.4f), row.expected, 2e-7f) << row.out;
    }

    // 378 ms at "attack" 50 %: the gate is one time constant up after that long at either rate.
    chain.set(V::kAttack, 50.0f);
    for (double rate : {44100.0, 96000.0, 44100.0}) {
        chain.fx.prepare(rate, 128);
        const size_t n = static_cast<size_t>(std::lround(0.378 * rate));
        chain.run(std::vector<float>(n, 0.5f), std::vector<float>(n, 0.5f));
        EXPECT_NEAR(Internals::gate(chain.fx), 1.0 - std::exp(-1.0), 2e-3) << rate;
    }
}

// Music, then silence long enough for the wet path to fall silent and the envelope and the gate
// to settle where a step no longer moves them, then music again, through the frame (denormals
// flushed, as a host runs it). Blocks of 7 meet the silent stretches at other samples than
// blocks of 125, and the output and the state where the music resumes are the same.
TEST(VelmoraxChain, SilentStretchesKeepTheBits) {
    constexpr double kRate = 22050.0;
    constexpr size_t kMusic = 11025, kResume = kMusic + 12 * 22050;  // a multiple of 7 and 125
    std::vector<float> inL = testSignal(kMusic, 196.0f, 5), inR = testSignal(kMusic, 247.0f, 6);
    inL.resize(kResume, 0.0f);
    inR.resize(kResume, 0.0f);
    const std::vector<float> moreL = testSignal(kMusic, 131.0f, 7),
                             moreR = testSignal(kMusic, 175.0f, 8);
    inL.insert(inL.end(), moreL.begin(), moreL.end());
    inR.insert(inR.end(), moreR.begin(), moreR.end());

    struct Rendered {
        std::vector<float> left, right;
        float envelope = -1.0f, gate = -1.0f, secondBefore = -1.0f;  // where the music resumes
    };
    auto render = [&](int32_t block) {
        auto fx = std::make_unique<Velmorax>();
        fx->setHostSampleRate(kRate);
        fx->setMaxBlockSize(128);
        for (int32_t k : {V::kSub2, V::kSub1, V::kUp1, V::kUp2}) fx->setParameterPlain(k, 100.0f);
        Rendered r{inL, inR};
        std::vector<float> left = inL, right = inR;
        for (size_t at = 0; at < inL.size(); at += static_cast<size_t>(block)) {
            const int32_t n = static_cast<int32_t>(std::min(inL.size() - at, size_t(block)));
            float* ins[2] = {left.data() + at, right.data() + at};
            float* outs[2] = {r.left.data() + at, r.right.data() + at};
            fx->processBlock(ins, outs, n);
            const size_t end = at + static_cast<size_t>(n);
            if (end <= kResume - 22050) r.secondBefore = Internals::envelope(*fx);
            if (end == kResume)
                r.envelope = Internals::envelope(*fx), r.gate = Internals::gate(*fx);
        }
        return r;
    };
    const Rendered large = render(125), small = render(7);
    EXPECT_EQ(large.envelope, large.secondBefore) << "the envelope has settled";
    EXPECT_EQ(bitsOf(large.envelope), bitsOf(small.envelope));
    EXPECT_EQ(bitsOf(large.gate), bitsOf(small.gate));
    EXPECT_EQ(std::memcmp(large.left.data(), small.left.data(), inL.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(large.right.data(), small.right.data(), inR.size() * sizeof(float)), 0);
    EXPECT_NE(large.left.back(), 0.0f) << "the music came back";
}

TEST(VelmoraxChain, VoiceRatiosWithIntervalsAndDetune) {
    struct Row {
        float detune, down, up;
        float ratios[4];
        const char* why;
    };
    const Row rows[] = {
        {0, 0, 0, {0.25f, 0.5f, 2.0f, 4.0f}, "octaves"},
        {0, 1, 1, {0.25f, 0.75f, 1.5f, 4.0f}, "fourth down, fifth up"},
        {50, 1, 0, {0.242883f, 0.728649f, 2.058604f, 4.117209f}, "50 cents flat and sharp"},
        {8, 0, 1, {0.248847f, 0.497695f, 1.506948f, 4.018527f}, "the Big Lead detune"},
    };
    for (const Row& row : rows) {
        Chain chain;
        chain.set(V::kDetune, row.detune);
        chain.set(V::kDownInterval, row.down);
        chain.set(V::kUpInterval, row.up);
        chain.block(nullptr, nullptr, 0);  // ratios change per block, even an empty one
        for (int v = 0; v < 4; ++v)
            EXPECT_NEAR(Internals::voices(chain.fx).voices[v].ratio(), row.ratios[v], 2e-6f)
                << row.why << " voice " << v;
    }
}

TEST(VelmoraxChain, TightReachesEveryVoiceAndMovesNoDelayUntilReset) {
    Chain chain;
    const double before = Internals::voices(chain.fx).voices[1].heads.delay;
    chain.set(V::kMode, 1.0f);
    chain.block(nullptr, nullptr, 0);
    for (const PitchVoice& voice : Internals::voices(chain.fx).voices) {
        EXPECT_TRUE(voice.tight());
        EXPECT_EQ(voice.heads.delay, before);
    }
    chain.fx.reset();
    for (const PitchVoice& voice : Internals::voices(chain.fx).voices)
        EXPECT_EQ(voice.heads.delay, 716.0);
}

// The voices' distances grow in whole factors with the rate, set when the engine is prepared:
// up and down again on one engine, each time with the voices cleared at their mode's delay.
TEST(VelmoraxChain, VoiceScaleFollowsTheSampleRate) {
    const struct {
        double rate;
        int32_t scale;
    } rows[] = {
        {44100.0, 1},  {63999.0, 1}, {64000.0, 2}, {96000.0, 2},  {127999.0, 2}, {128000.0, 4},
        {384000.0, 4}, {48000.0, 1}, {22050.0, 1}, {192000.0, 4}, {88200.0, 2},
    };
    auto chain = std::make_unique<Chain>();
    for (const auto& row : rows) {
        chain->fx.prepare(row.rate, 128);
        EXPECT_EQ(Internals::voices(chain->fx).ring.scale(), row.scale) << row.rate;
        for (const PitchVoice& voice : Internals::voices(chain->fx).voices) {
            EXPECT_EQ(voice.scale(), row.scale) << row.rate;
            EXPECT_EQ(voice.heads.delay, 1002.0 * row.scale) << row.rate;
        }
    }
}

// Dry only, inputs 0.2 and 0.4: the left formula gives 0.3, the right one 0.6.
TEST(VelmoraxChain, OutputChannelRouting) {
    enum Out { Own, Shared, Null };
    struct Row {
        int32_t numInputs, numOutputs;
        Out left, right;
        float wantLeft, wantRight;  // 7 where the buffer must stay untouched
        const char* why;
    };
    const Row rows[] = {
        {2, 2, Own, Own, 0.3f, 0.6f, "stereo"},
        {2, 2, Own, Shared, 0.3f, 0.3f, "one buffer for both: written once, left formula"},
        {2, 2, Own, Null, 0.3f, 7.0f, "null right output is skipped"},
        {2, 2, Null, Own, 7.0f, 0.6f, "null left output is skipped"},
        {2, 2, Null, Null, 7.0f, 7.0f, "no outputs at all"},
        {2, 1, Own, Own, 0.3f, 7.0f, "one output channel: left formula only"},
        {1, 2, Own, Own, 0.3f, 0.3f, "one input channel feeds both dry terms"},
    };
    for (const Row& row : rows) {
        Chain chain;
        chain.dryOnly();
        std::vector<float> inL(64, 0.2f), inR(64, 0.4f), left(64, 7.0f), right(64, 7.0f);
        const float* in[2] = {inL.data(), inR.data()};
        float* rightBuffer = row.right == Shared ? left.data() : right.data();
        float* out[2] = {row.left == Null ? nullptr : left.data(),
                         row.right == Null ? nullptr : rightBuffer};
        chain.block(in, out, 64, row.numInputs, row.numOutputs);
        const float wantRight = row.right == Shared ? row.wantLeft : row.wantRight;
        for (size_t i = 0; i < 64; ++i) {
            ASSERT_NEAR(left[i], row.wantLeft, 1e-6f) << row.why << " at " << i;
            if (row.right != Shared) {
                ASSERT_NEAR(right[i], wantRight, 1e-6f) << row.why << " at " << i;
            }
        }
    }
}

TEST(VelmoraxChain, InPlaceBuffersReadInputBeforeWriting) {
    Chain chain;
    chain.dryOnly();
    std::vector<float> left(32, 0.2f), right(32, 0.4f);
    const float* in[2] = {left.data(), right.data()};
    float* out[2] = {left.data(), right.data()};
    chain.block(in, out, 32);
    for (size_t i = 0; i < 32; ++i) {
        EXPECT_NEAR(left[i], 0.3f, 1e-6f);
        EXPECT_NEAR(right[i], 0.6f, 1e-6f);
    }
}

TEST(VelmoraxChain, UnusedParametersChangeNothing) {
    const std::vector<float> inL = testSignal(20000, 196.0f, 1), inR = testSignal(20000, 247.0f, 2);
    Chain plain, moved;
    for (Chain* c : {&plain, &moved}) {
        c->fx.selectProgram(4);  // "Classic 3 Oct": two voices at work
        c->fx.reset();
    }
    moved.set(V::kFreeze, 1);
    moved.set(V::kFreezeMode, 1);
    moved.set(V::kRelease, 77);
    moved.set(V::kFreezeLevel, 33);
    plain.run(inL, inR);
    moved.run(inL, inR);
    EXPECT_EQ(std::memcmp(plain.outL.data(), moved.outL.data(), inL.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(plain.outR.data(), moved.outR.data(), inR.size() * sizeof(float)), 0);
}

// A non-finite input sample enters the voices, the envelope and the filter as 0: the output
// equals that of the same input with the sample zeroed, except on the sample itself, where the
// dry path carries it into the clipper.
TEST(VelmoraxChain, NonFiniteInputDoesNotSilenceThePlugin) {
    struct Row {
        bool right;
        float value;
        size_t length;
        float outputThere;  // the poisoned channel's output on those samples
    };
    const Row rows[] = {
        {false, kNaN, 1, 0.0f},  {true, kNaN, 1, 0.0f},    {false, kInf, 1, 1.0f},
        {true, -kInf, 1, -1.0f}, {false, kNaN, 300, 0.0f},  // a run longer than a block
    };
    constexpr size_t kAt = 5000;  // well after the voices' first splices
    for (const Row& row : rows) {
        std::vector<float> inL = testSignal(24000, 110.0f, 3), inR = testSignal(24000, 165.0f, 4);
        std::vector<float>& poisoned = row.right ? inR : inL;
        Chain reference, chain;
        for (Chain* c : {&reference, &chain}) {
            c->fx.selectProgram(4);
            c->fx.reset();
        }
        for (size_t i = kAt; i < kAt + row.length; ++i) poisoned[i] = 0.0f;
        reference.run(inL, inR);
        for (size_t i = kAt; i < kAt + row.length; ++i) poisoned[i] = row.value;
        chain.run(inL, inR);

        const std::vector<float>& hit = row.right ? chain.outR : chain.outL;
        for (size_t i = kAt; i < kAt + row.length; ++i) {
            ASSERT_EQ(hit[i], row.outputThere) << i;
            (row.right ? reference.outR : reference.outL)[i] = row.outputThere;
        }
        EXPECT_EQ(std::memcmp(chain.outL.data(), reference.outL.data(), inL.size() * 4), 0);
        EXPECT_EQ(std::memcmp(chain.outR.data(), reference.outR.data(), inR.size() * 4), 0);
        EXPECT_FALSE(std::isnan(Internals::lowPass(chain.fx).z1) ||
                     std::isnan(Internals::envelope(chain.fx)));
        EXPECT_NE(chain.outL.back(), 0.0f) << "output recovered";
    }
}

}  // namespace
