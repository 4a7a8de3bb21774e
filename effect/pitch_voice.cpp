#include "pitch_voice.h"

#include <algorithm>
#include <cmath>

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
constexpr float kLagPenalty = -0.02f;  // score lost at the ends of the range

// Products per sum held in the search's scratch at once. Every search the engine can trigger
// compares at most 200 products (a window of 400 at scale 1), so one run holds them; longer
// windows go in runs of this size.
constexpr int32_t kRun = 200;
static_assert(kRun % splice::kLanes == 0, "runs must keep the lane order");
constexpr int32_t kMaxLagSteps = 340;  // the Smooth range over the lag step, at every scale

// 4-point Catmull-Rom read at delay d behind writeIndex, in the nested form whose rounding the
// voice's output depends on.
[[gnu::always_inline]] inline float readAt(const float* buffer, uint32_t mask, int32_t writeIndex, double d) {
    const double pos = writeIndex - d;
    int32_t c = static_cast<int32_t>(pos);  // floor without a library call: pos is far inside int32
    if (static_cast<double>(c) > pos) --c;
    // Rounded to float even where pos - c lies just below 1 and becomes 1.0.
    const float t = static_cast<float>(pos - c);
    const float xm1 = buffer[static_cast<uint32_t>(c - 1) & mask];
    const float x0 = buffer[static_cast<uint32_t>(c) & mask];
    const float x1 = buffer[static_cast<uint32_t>(c + 1) & mask];
    const float x2 = buffer[static_cast<uint32_t>(c + 2) & mask];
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
    const uint32_t mask = static_cast<uint32_t>(ringMask());
    const int32_t w = (writeIndex + 1) & static_cast<int32_t>(mask);
    buffer[w] = input;
    writeIndex = w;

    const float main = readAt(buffer, mask, writeIndex, delay);
    const double step = 1.0 - static_cast<double>(ratio);
    float output = main;
    bool following = true;
    if (splicing) {
        const float src = readAt(buffer, mask, writeIndex, spliceDelay);
        const float phase = fadePhase;
        fadePhase = phase + fadeStep;
        spliceDelay += step;
        const float weight = phase * phase * (3.0f - 2.0f * phase);
        output = main * (1.0f - weight) + weight * src;
        if (phase + fadeStep < 1.0f) {
            delay += step;
            following = false;
        } else {
            // The main head takes over the splice head, which has already advanced, and then
            // advances once more below: two steps on this sample.
            splicing = false;
            delay = spliceDelay;
        }
    }
    if (following) {
        delay += step;
        const double longTrigger = (tight ? kTight : kSmooth).longTrigger * scale;
        if ((ratio >= 1.0f && delay <= kShortTrigger * scale) || (ratio < 1.0f && delay >= longTrigger)) {
            findSplice();
        }
    }
    if (delay > kMaxDelay * scale) {
        delay = kMaxDelay * scale;
    } else if (delay < kMinDelay) {
        delay = kMinDelay;
    }
    return output;
}

void PitchVoice::findSplice() {
    const Mode& mode = tight ? kTight : kSmooth;
    const int32_t mask = ringMask();
    const int32_t fadeLength = crossfadeLength(ratio, scale);

    const int32_t window = static_cast<int32_t>(std::max(ratio * static_cast<float>(fadeLength), kMinWindow * scale));
    const int32_t di = static_cast<int32_t>(delay);
    const int32_t n = std::min(di - kWindowGap * scale, window);
    const int32_t count = std::max(n, kMinCount * scale);
    // Lags and offsets advance by kStep * scale: as many products and lags as at scale 1.
    const int32_t stride = kStep * scale;
    const int32_t products = (count + stride - 1) / stride;  // offsets 0, stride, ... below count
    const int32_t refStart = writeIndex - di;

    const int32_t jump = mode.jump * scale;
    const double target = delay + (ratio < 1.0f ? -jump : jump);
    const int32_t targetIndex = static_cast<int32_t>(target);
    const int32_t range = mode.range * scale;

    // The lags on the grid -range, -range + stride, ... whose candidate delay targetIndex + lag
    // lies within [count + margin, the largest candidate delay]; the others are not read.
    const int32_t lowest = count + kCandidateMargin * scale - targetIndex;
    const int32_t highest = kMaxCandidateDelay * scale - targetIndex;
    const int32_t first = lowest <= -range ? -range : -range + stride * ((lowest + range + stride - 1) / stride);
    const int32_t last = highest >= range ? range
                         : highest < -range ? -range - stride
                                            : -range + stride * ((highest + range) / stride);

    int32_t bestLag = 0;
    if (first <= last) {
        alignas(16) double ref[kRun];
        alignas(16) double cand[kMaxLagSteps + kRun];
        float bestScore = -2.0f;
        const float penaltyScale = static_cast<float>(range);
        double refEnergy = 0.0;
        auto consider = [&](int32_t lag, float rho) {
            const float score = rho + (std::fabs(static_cast<float>(lag)) * kLagPenalty) / penaltyScale;
            if (score > bestScore) {  // strict: on a tie the earlier, more negative lag stays
                bestScore = score;
                bestLag = lag;
            }
        };
        if (products <= kRun) {
            // One copy of every stretch the search reads, one element per stride. Candidate run
            // i starts at cand + i and belongs to lag last - stride * i: consecutive lags are one
            // element apart.
            const int32_t runs = (last - first) / stride + 1;
            splice::gather(buffer, mask, refStart, stride, products, ref);
            splice::gather(buffer, mask, writeIndex - (targetIndex + last), stride, runs - 1 + products, cand);
            splice::LaneSums refSums;
            splice::accumulate(&refSums, 1, ref, ref, products);
            refEnergy = splice::combine(refSums.energy);
            // Sums and correlations for a batch of lags first, then their scores: the divisions
            // and square roots of a batch overlap instead of waiting behind each lag's sums.
            // Scored from the most negative lag up, so that ties keep the earlier lag.
            constexpr int32_t kBatch = 32;
            double cross[kBatch], energy[kBatch];
            float rho[kBatch];
            for (int32_t end = runs; end > 0;) {
                const int32_t begin = std::max(end - kBatch, 0);
                splice::runSums(ref, cand + begin, products, end - begin, cross, energy);
                splice::normalise(refEnergy, cross, energy, end - begin, rho);
                for (int32_t i = end - 1; i >= begin; --i) consider(last - stride * i, rho[i - begin]);
                end = begin;
            }
        } else {
            // Windows longer than any the engine triggers: the same sums, one lag at a time in
            // runs of kRun products.
            splice::LaneSums refSums;
            for (int32_t k = 0; k < products; k += kRun) {
                const int32_t m = std::min(kRun, products - k);
                splice::gather(buffer, mask, refStart + stride * k, stride, m, ref);
                splice::accumulate(&refSums, 1, ref, ref, m);
            }
            refEnergy = splice::combine(refSums.energy);
            for (int32_t lag = first; lag <= last; lag += stride) {
                const int32_t start = writeIndex - (targetIndex + lag);
                splice::LaneSums sums;
                for (int32_t k = 0; k < products; k += kRun) {
                    const int32_t m = std::min(kRun, products - k);
                    splice::gather(buffer, mask, refStart + stride * k, stride, m, ref);
                    splice::gather(buffer, mask, start + stride * k, stride, m, cand);
                    splice::accumulate(&sums, 1, ref, cand, m);
                }
                const double cross = splice::combine(sums.cross), energy = splice::combine(sums.energy);
                float rho;
                splice::normalise(refEnergy, &cross, &energy, 1, &rho);
                consider(lag, rho);
            }
        }
    }

    fadePhase = 0.0f;
    spliceDelay = target + bestLag;
    fadeStep = 1.0f / static_cast<float>(fadeLength);
    splicing = true;
}

void PitchVoice::clear() {
    std::fill(buffer, buffer + ringMask() + 1, 0.0f);
    writeIndex = 0;
    splicing = false;
    delay = (tight ? kTight : kSmooth).startDelay * scale;
}
