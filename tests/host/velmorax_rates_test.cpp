// The voices keep working at high sample rates: a bass note through one voice at a time, through
// the built plug-in, gives the same shifted partial at 88.2 and 176.4 kHz as at 44.1 kHz, at 96
// and 192 kHz as at 48 kHz, and at 64 and 128 kHz as at 32 kHz. The tail the plug-in reports
// grows with the voices' distances and covers their ring-out at every rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "vst_host.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A sawtooth with its steps smoothed by a polynomial band-limited step, so that every rate
// samples nearly the same wave and aliasing does not differ from rate to rate.
std::vector<float> sawtooth(double rate, double hz, size_t frames) {
    std::vector<float> out(frames);
    const double dt = hz / rate;
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        double y = 2.0 * phase - 1.0;
        if (phase < dt) {
            const double t = phase / dt;
            y -= 2.0 * t - t * t - 1.0;
        } else if (phase > 1.0 - dt) {
            const double t = (phase - 1.0) / dt;
            y -= t * t + 2.0 * t + 1.0;
        }
        out[i] = static_cast<float>(0.5 * y);
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
    }
    return out;
}

// Magnitude at hz of the Hann-windowed stretch x[from, from + n).
double levelAt(const std::vector<float>& x, size_t from, size_t n, double rate, double hz) {
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double w =
            0.5 - 0.5 * std::cos(kTwoPi * (static_cast<double>(i) + 0.5) / static_cast<double>(n));
        const double a = kTwoPi * hz * static_cast<double>(i) / rate;
        re += w * x[from + i] * std::cos(a);
        im -= w * x[from + i] * std::sin(a);
    }
    return std::hypot(re, im);
}

struct Voice {
    const char* name;
    int32_t level;  // parameter index of its level
    double ratio;
    float interval;  // normalised "up1int" or "dn1int" where it applies, else -1
};

const Voice kSub2{"-2 Oct", 1, 0.25, -1.0f};
const Voice kSub1{"-1 Oct", 2, 0.5, -1.0f};
const Voice kFourth{"fourth down", 2, 0.75, 1.0f};
const Voice kUp1{"+1 Oct", 3, 2.0, -1.0f};
const Voice kFifth{"fifth up", 3, 1.5, 1.0f};
const Voice kUp2{"+2 Oct", 4, 4.0, -1.0f};

constexpr int32_t kFilter = 5, kUpInterval = 14, kDownInterval = 15;
constexpr double kSettleSeconds = 0.2;  // gate, levels and the first splices
constexpr double kWindowSeconds = 0.5;  // resolves a quarter of a 41 Hz note from its neighbours

// Level in dB of the note's shifted fundamental in the output, against the note's fundamental
// in the input: dry 0, the voice at 100 %, the others at 0, in blocks of 2.67 ms.
double shiftedPartialDb(const vhost::Library& library, const Voice& voice, double note,
                        double rate) {
    vhost::Instance inst;
    inst.recordCalls = false;
    if (!inst.open(library.entry())) {
        ADD_FAILURE() << "the plug-in returned no effect record";
        return 0.0;
    }
    const int32_t block = static_cast<int32_t>(std::lround(rate * 128.0 / 48000.0));
    inst.start(rate, block);
    inst.setParameter(0, 0.0f);  // dry
    for (int32_t level = 1; level <= 4; ++level)
        inst.setParameter(level, level == voice.level ? 1.0f : 0.0f);
    if (voice.interval >= 0.0f)
        inst.setParameter(voice.ratio < 1.0 ? kDownInterval : kUpInterval, voice.interval);

    const size_t settle = static_cast<size_t>(kSettleSeconds * rate);
    const size_t window = static_cast<size_t>(kWindowSeconds * rate);
    const size_t frames = settle + window;
    std::vector<float> input = sawtooth(rate, note, frames), left(frames), right(frames);
    for (size_t at = 0; at < frames; at += static_cast<size_t>(block)) {
        const int32_t n = static_cast<int32_t>(std::min(frames - at, static_cast<size_t>(block)));
        float* in[2] = {input.data() + at, input.data() + at};
        float* out[2] = {left.data() + at, right.data() + at};
        inst.processReplacing(in, out, n);
    }
    inst.close();
    const double shifted = levelAt(left, settle, window, rate, note * voice.ratio);
    const double original = levelAt(input, settle, window, rate, note);
    return 20.0 * std::log10(shifted / original);
}

// A working voice puts its shifted fundamental about 0.4 dB above the note's (the level curve's
// 1.5 times the output scale 0.69984); one whose splices are too short for the note falls 10 to
// 60 dB below. A few dB apart from the base rate is the same behaviour.
constexpr double kToleranceDb = 3.0;

TEST(VelmoraxRates, HighRatesShiftBassNotesAsTheirBaseRateDoes) {
    vhost::Library library(VELMORAX_PLUGIN_PATH);
    ASSERT_TRUE(library.ok()) << library.error();
    const struct {
        double base;
        double higher[2];  // twice and four times the base
    } families[] = {
        {44100.0, {88200.0, 176400.0}},
        {48000.0, {96000.0, 192000.0}},
        {32000.0, {64000.0, 128000.0}},  // the lowest rates that take each scale
    };
    const struct {
        const Voice& voice;
        double note;
        const char* why;
    } rows[] = {
        {kSub1, 41.2, "E1: the longest period an octave down"},
        {kSub1, 55.0, "A1: failed from 88.2 kHz on"},
        {kSub1, 82.4, "E2: failed from 176.4 kHz on"},
        {kSub2, 41.2, "two octaves down: a shifted period of 4 to 19 thousand samples"},
        {kSub2, 82.4, ""},
        {kFourth, 55.0, "ratio 0.75: the shortest jumps below the note"},
        {kUp1, 41.2, "octave up: searched at short delays"},
        {kUp1, 82.4, ""},
        {kFifth, 55.0, "ratio 1.5"},
        {kUp2, 55.0, "two octaves up: the shortest crossfades"},
        {kUp2, 82.4, ""},
    };
    for (const auto& row : rows) {
        for (const auto& family : families) {
            SCOPED_TRACE(testing::Message()
                         << row.voice.name << " of " << row.note << " Hz " << row.why);
            const double base = shiftedPartialDb(library, row.voice, row.note, family.base);
            for (double rate : family.higher) {
                const double db = shiftedPartialDb(library, row.voice, row.note, rate);
                EXPECT_NEAR(db, base, kToleranceDb)
                    << "at " << rate << " Hz against " << family.base << " Hz";
            }
        }
    }
}

}  // namespace

namespace {

// The rates of the table above, from each scale's lowest to the highest a host offers.
constexpr double kTableRates[] = {32000.0, 44100.0,  48000.0,  64000.0,  88200.0,
                                  96000.0, 128000.0, 176400.0, 192000.0, 384000.0};

int32_t voiceScaleAt(double rate) { return rate >= 128000.0 ? 4 : rate >= 64000.0 ? 2 : 1; }

// Frames after the input's end until the output stays below -120 dBFS: all four voices full, the
// filter at `filter` (normalised), a 110 Hz sawtooth that stops abruptly after `seconds`, then
// silence for `silence` frames.
size_t ringOut(const vhost::Library& library, double rate, float filter, double seconds,
               size_t silence, intptr_t& reportedTail) {
    vhost::Instance inst;
    inst.recordCalls = false;
    if (!inst.open(library.entry())) {
        ADD_FAILURE() << "the plug-in returned no effect record";
        return 0;
    }
    for (int32_t level = 1; level <= 4; ++level) inst.setParameter(level, 1.0f);
    inst.setParameter(kFilter, filter);
    const int32_t block = 512;
    inst.start(rate, block);
    reportedTail = inst.dispatch(effGetTailSize);
    const size_t noteFrames = static_cast<size_t>(seconds * rate);
    std::vector<float> input = sawtooth(rate, 110.0, noteFrames);
    input.resize(noteFrames + silence, 0.0f);
    std::vector<float> left(input.size()), right(input.size());
    for (size_t at = 0; at < input.size(); at += block) {
        const int32_t n =
            static_cast<int32_t>(std::min(input.size() - at, static_cast<size_t>(block)));
        float* in[2] = {input.data() + at, input.data() + at};
        float* out[2] = {left.data() + at, right.data() + at};
        inst.processReplacing(in, out, n);
    }
    inst.close();
    size_t end = noteFrames;  // one past the last frame at -120 dBFS or above
    for (size_t i = noteFrames; i < input.size(); ++i)
        if (std::fabs(left[i]) >= 1e-6f || std::fabs(right[i]) >= 1e-6f) end = i + 1;
    return end - noteFrames;
}

// The voices' distances grow with their scale, and the tail the plug-in reports grows with them;
// a host's offline render that stops there cuts nothing off. The filter at its lowest cutoff
// rings longest, the same time at every rate.
TEST(VelmoraxRates, NothingAudibleFollowsTheReportedTail) {
    vhost::Library library(VELMORAX_PLUGIN_PATH);
    ASSERT_TRUE(library.ok()) << library.error();
    for (double rate : kTableRates) {
        const intptr_t expectedTail = 4096 * voiceScaleAt(rate);
        size_t longest[2] = {};
        for (int lowCut = 0; lowCut < 2; ++lowCut) {
            // The note stops at different points of the voices' splice cycles.
            for (double seconds : {0.5, 0.5137, 0.5291, 0.5443, 0.5672, 0.6011}) {
                intptr_t tail = 0;
                const size_t frames = ringOut(library, rate, lowCut ? 0.0f : 1.0f, seconds,
                                              2 * static_cast<size_t>(expectedTail), tail);
                EXPECT_EQ(tail, expectedTail) << "at " << rate << " Hz";
                EXPECT_LE(frames, static_cast<size_t>(tail))
                    << "at " << rate << " Hz, filter " << (lowCut ? 150 : 12000) << " Hz, note of "
                    << seconds << " s";
                longest[lowCut] = std::max(longest[lowCut], frames);
            }
        }
        std::printf(
            "[ figures  ] %.1f kHz: rings out for %zu frames (filter 12 kHz), %zu (150 Hz); "
            "reported tail %lld\n",
            rate / 1000.0, longest[0], longest[1], static_cast<long long>(expectedTail));
    }
}

// Hosts ask for the tail again after switching the plug-in on at a new rate.
TEST(VelmoraxRates, TheTailFollowsTheRateAfterResume) {
    vhost::Library library(VELMORAX_PLUGIN_PATH);
    ASSERT_TRUE(library.ok()) << library.error();
    vhost::Instance inst;
    ASSERT_TRUE(inst.open(library.entry()));
    EXPECT_EQ(inst.dispatch(effGetTailSize), 4096);  // before the host sets a rate: 44.1 kHz
    for (double rate : {192000.0, 44100.0, 96000.0, 63999.0, 128000.0, 32000.0}) {
        inst.dispatch(effMainsChanged, 0, 0);
        inst.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
        inst.dispatch(effMainsChanged, 0, 1);
        EXPECT_EQ(inst.dispatch(effGetTailSize), 4096 * voiceScaleAt(rate))
            << "at " << rate << " Hz";
    }
    inst.close();
}

}  // namespace
