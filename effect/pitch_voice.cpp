#include "pitch_voice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "splice_search.h"

namespace {

// Distances below are in samples at scale 1; the voice multiplies each by its scale.

// The two modes' splice distances. The starting delay lies halfway between the two triggers.
struct Mode {
    double longTrigger;   // ratio < 1: search once the delay has grown to this
    int32_t jump;         // distance of the target from the current delay
    int32_t range;        // lags searched either side of the target
    double startDelay;
};
constexpr Mode kSmooth{1644.0, 1024, 340, 1002.0};
constexpr Mode kTight{1072.0, 512, 280, 716.0};
constexpr double kShortTrigger = 360.0;  // ratio >= 1: search once the delay has shrunk to this
constexpr double kMinDelay = 4.0;        // room for the interpolated read; not scaled
constexpr double kMaxDelay = 8176.0;
constexpr int32_t kMaxCandidateDelay = 7592;
constexpr int32_t kCandidateMargin = 8;  // a candidate lies at least this far beyond the window

// Crossfade length: kFadeSpan / |1 - ratio|, with |1 - ratio| counted as at least
// kMinPitchDistance, then held within [kMinFade, kMaxFade].
constexpr double kFadeSpan = 288.0;
constexpr double kMinPitchDistance = 0.25;
constexpr double kMinFade = 48.0;
constexpr double kMaxFade = 400.0;

// Window: ratio times the crossfade length, at least kMinWindow; it ends kWindowGap behind the
// write head where the delay allows, and compares at least kMinCount samples.
constexpr float kMinWindow = 128.0f;
constexpr int32_t kWindowGap = 40;
constexpr int32_t kMinCount = 64;

// Lags and window offsets advance by this; only every second sample is compared.
constexpr int32_t kStep = 2;

// The longest window (the largest ratio times the longest crossfade) compared on every kStep-th
// sample, and the most lags a range holds, must fit the search's scratch.
constexpr int32_t kMaxProducts =
    static_cast<int32_t>(PitchVoice::kMaxRatio * static_cast<float>(kMaxFade)) / kStep;
static_assert(kMaxProducts <= splice::kMaxProducts, "the search's scratch holds the longest window");
static_assert(2 * std::max(kSmooth.range, kTight.range) / kStep + 1 <= splice::kMaxLags,
              "the search's scratch holds every lag of a range");

// 4-point Catmull-Rom read at delay d behind writeIndex, in the nested form whose rounding the
// voice's output depends on.
[[gnu::always_inline]] inline float readAt(const float* buffer, uint32_t mask, int32_t writeIndex, double d) {
    const double pos = writeIndex - d;
#if defined(__aarch64__)
    const int32_t c = static_cast<int32_t>(std::floor(pos));  // one instruction there
#else
    int32_t c = static_cast<int32_t>(pos);  // floor without a library call: pos is far inside int32
    if (static_cast<double>(c) > pos) --c;
#endif
    // Rounded to float even where pos - c lies just below 1 and becomes 1.0.
    const float t = static_cast<float>(pos - c);
    const uint32_t first = static_cast<uint32_t>(c - 1) & mask;
    float xm1, x0, x1, x2;
    if (first <= mask - 3) {  // the four in order inside the ring: one address for all
        const float* x = buffer + first;
        xm1 = x[0], x0 = x[1], x1 = x[2], x2 = x[3];
    } else {
        xm1 = buffer[first];
        x0 = buffer[static_cast<uint32_t>(c) & mask];
        x1 = buffer[static_cast<uint32_t>(c + 1) & mask];
        x2 = buffer[static_cast<uint32_t>(c + 2) & mask];
    }
    return x0 + (0.5f * t) * ((x1 - xm1) +
                              t * ((2.0f * xm1 - 5.0f * x0 + 4.0f * x1 - x2) +
                                   t * (3.0f * (x0 - x1) + x2 - xm1)));
}

// Crossfade length in samples for this ratio, at this scale.
int32_t crossfadeLength(float ratio, int32_t scale) {
    double length = kFadeSpan * scale / std::max(std::fabs(1.0 - static_cast<double>(ratio)), kMinPitchDistance);
    length = std::max(std::min(length, kMaxFade * scale), kMinFade * scale);
    return static_cast<int32_t>(length);
}

}  // namespace

float PitchVoice::processSample(float input) {
    float output;
    process(&input, &output, 1);
    return output;
}

// The voice's state lives in locals while the samples run, so that the compiler keeps it in
// registers: as members it would be reloaded after every store into the ring. It goes back into
// the members around the search and at the end. Ratio, mode and scale hold for the whole call.
void PitchVoice::process(const float* input, float* output, int32_t frames) {
    const uint32_t mask = static_cast<uint32_t>(ringMask());
    const double step = 1.0 - static_cast<double>(ratio);
    // The trigger as one comparison, sign * delay >= threshold: delay at most the short trigger
    // while it shrinks (ratio >= 1), at least the long one while it grows, never for a NaN ratio.
    const bool shrinking = ratio >= 1.0f, growing = ratio < 1.0f;
    const double sign = shrinking ? -1.0 : 1.0;
    const double threshold = shrinking ? -(kShortTrigger * scale)
                             : growing ? (tight ? kTight : kSmooth).longTrigger * scale
                                       : std::numeric_limits<double>::infinity();
    const double maxDelay = kMaxDelay * scale;

    int32_t w = writeIndex;
    double mainDelay = delay, headDelay = spliceDelay;
    float phase = fadePhase, phaseStep = fadeStep;
    bool crossfading = splicing;
    for (int32_t i = 0; i < frames; ++i) {
        w = (w + 1) & static_cast<int32_t>(mask);
        buffer[w] = input[i];

        const float main = readAt(buffer, mask, w, mainDelay);
        float out = main;
        bool following = true;
        if (crossfading) {
            const float src = readAt(buffer, mask, w, headDelay);
            const float before = phase;
            phase = before + phaseStep;
            headDelay += step;
            const float weight = before * before * (3.0f - 2.0f * before);
            out = main * (1.0f - weight) + weight * src;
            if (before + phaseStep < 1.0f) {
                mainDelay += step;
                following = false;
            } else {
                // The main head takes over the splice head, which has already advanced, and then
                // advances once more below: two steps on this sample.
                crossfading = false;
                mainDelay = headDelay;
            }
        }
        if (following) {
            mainDelay += step;
            if (sign * mainDelay >= threshold) {
                writeIndex = w, delay = mainDelay, spliceDelay = headDelay, fadePhase = phase, splicing = crossfading;
                findSplice();
                headDelay = spliceDelay, phase = fadePhase, phaseStep = fadeStep, crossfading = splicing;
            }
        }
        if (mainDelay > maxDelay) {
            mainDelay = maxDelay;
        } else if (mainDelay < kMinDelay) {
            mainDelay = kMinDelay;
        }
        output[i] = out;
    }
    writeIndex = w, delay = mainDelay, spliceDelay = headDelay, fadePhase = phase, splicing = crossfading;
}

namespace {

// The window a search compares: count samples ending behind the read head, every stride-th of
// them (products in all), starting at refStart in the ring.
struct SearchWindow {
    int32_t count;
    int32_t stride;
    int32_t products;
    int32_t refStart;
};

SearchWindow searchWindow(const PitchVoice& v, int32_t fadeLength) {
    const int32_t scale = v.scale;
    const int32_t window =
        static_cast<int32_t>(std::max(v.ratio * static_cast<float>(fadeLength), kMinWindow * scale));
    const int32_t di = static_cast<int32_t>(v.delay);
    SearchWindow w;
    w.count = std::max(std::min(di - kWindowGap * scale, window), kMinCount * scale);
    // Lags and offsets advance by kStep * scale: as many products and lags as at scale 1.
    w.stride = kStep * scale;
    w.products = (w.count + w.stride - 1) / w.stride;  // offsets 0, stride, ... below count
    w.refStart = v.writeIndex - di;
    return w;
}

// The lags a search scores: the grid -range, -range + stride, ... around the target delay,
// kept to those whose candidate delay targetIndex + lag lies within [count + margin, the largest
// candidate delay]; the others are not read. Empty when first > last.
struct LagGrid {
    double target;
    int32_t targetIndex;
    int32_t range;
    int32_t first;
    int32_t last;
};

LagGrid lagGrid(const PitchVoice& v, const Mode& mode, const SearchWindow& w) {
    const int32_t scale = v.scale;
    const int32_t jump = mode.jump * scale;
    LagGrid g;
    g.target = v.delay + (v.ratio < 1.0f ? -jump : jump);
    g.targetIndex = static_cast<int32_t>(g.target);
    g.range = mode.range * scale;
    const int32_t stride = w.stride;
    const int32_t lowest = w.count + kCandidateMargin * scale - g.targetIndex;
    const int32_t highest = kMaxCandidateDelay * scale - g.targetIndex;
    g.first = lowest <= -g.range ? -g.range
                                 : -g.range + stride * ((lowest + g.range + stride - 1) / stride);
    g.last = highest >= g.range ? g.range
             : highest < -g.range ? -g.range - stride
                                  : -g.range + stride * ((highest + g.range) / stride);
    return g;
}

// The lag of the grid whose candidate correlates best with the window, less a penalty that grows
// towards the ends of the range; on a tie the earlier, more negative lag.
int32_t bestLag(const PitchVoice& v, const SearchWindow& w, const LagGrid& g) {
    splice::Span span;
    span.ring = v.buffer;
    span.ringMask = v.ringMask();
    span.stride = w.stride;
    span.products = w.products;
    span.refStart = w.refStart;
    span.lagZeroStart = v.writeIndex - g.targetIndex;
    span.firstLag = g.first;
    span.lastLag = g.last;
    span.range = g.range;
    return splice::bestLag(span);
}

}  // namespace

void PitchVoice::findSplice() {
    const int32_t fadeLength = crossfadeLength(ratio, scale);
    const SearchWindow window = searchWindow(*this, fadeLength);
    const LagGrid grid = lagGrid(*this, tight ? kTight : kSmooth, window);
    const int32_t lag = grid.first <= grid.last ? bestLag(*this, window, grid) : 0;

    fadePhase = 0.0f;
    spliceDelay = grid.target + lag;
    fadeStep = 1.0f / static_cast<float>(fadeLength);
    splicing = true;
}

void PitchVoice::clear() {
    std::fill(buffer, buffer + ringMask() + 1, 0.0f);
    writeIndex = 0;
    splicing = false;
    delay = (tight ? kTight : kSmooth).startDelay * scale;
}
