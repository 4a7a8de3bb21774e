#include "pitch_voice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "splice_search.h"

namespace {

// Distances below are in samples at scale 1; setScale multiplies each by the voice's scale.

// The two modes' splice distances. The starting delay lies halfway between the two triggers.
struct Mode {
    double longTrigger;  // ratio < 1: search once the delay has grown to this
    int32_t jump;        // distance of the target from the current delay
    int32_t range;       // lags searched either side of the target
    double startDelay;
};
constexpr Mode kSmooth{1644.0, 1024, 340, 1002.0};
constexpr Mode kTight{1072.0, 512, 280, 716.0};
constexpr double kShortTrigger = 360.0;  // ratio >= 1: search once the delay has shrunk to this
// Room for the interpolated read, the same at every scale.
constexpr double kMinDelay = VoiceRing::kReadClearance;
constexpr double kMaxDelay = 8176.0;
// The voice steps rely on this: a head that follows inside the bounds meets its trigger before
// either bound, at every scale.
static_assert(kMinDelay <= kShortTrigger && kSmooth.longTrigger <= kMaxDelay &&
                  kTight.longTrigger <= kMaxDelay,
              "the triggers lie inside the main head's bounds");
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

constexpr PitchVoice::Distances distancesFor(bool tight, int32_t scale) {
    const Mode& mode = tight ? kTight : kSmooth;
    PitchVoice::Distances d{};
    d.longTrigger = mode.longTrigger * scale;
    d.shortTrigger = kShortTrigger * scale;
    d.startDelay = mode.startDelay * scale;
    d.maxDelay = kMaxDelay * scale;
    d.jump = mode.jump * scale;
    d.range = mode.range * scale;
    d.maxCandidateDelay = kMaxCandidateDelay * scale;
    d.candidateMargin = kCandidateMargin * scale;
    d.fadeSpan = kFadeSpan * scale;
    d.maxFade = kMaxFade * scale;
    d.minFade = kMinFade * scale;
    d.minWindow = kMinWindow * static_cast<float>(scale);
    d.windowGap = kWindowGap * scale;
    d.minCount = kMinCount * scale;
    // As many products and lags at every scale as at scale 1.
    d.stride = kStep * scale;
    return d;
}

// The most samples a search compares per candidate and the most lags it scores, in this mode at
// this scale: the longest window (the largest ratio times the longest crossfade, see searchWindow)
// and every lag of the range (see lagGrid).
struct SearchSize {
    int32_t products;
    int32_t lags;
};
constexpr SearchSize largestSearch(bool tight, int32_t scale) {
    const PitchVoice::Distances d = distancesFor(tight, scale);
    const float longest =
        PitchVoice::kMaxRatio * static_cast<float>(static_cast<int32_t>(d.maxFade));
    const int32_t window = static_cast<int32_t>(longest > d.minWindow ? longest : d.minWindow);
    const int32_t count = window > d.minCount ? window : d.minCount;
    return {(count + d.stride - 1) / d.stride, 2 * d.range / d.stride + 1};
}

// Whether every search, in either mode at every scale, fits the search's scratch.
constexpr bool everySearchFits(bool products) {
    for (int32_t scale = 1; scale <= VoiceRing::kMaxScale; ++scale) {
        for (const bool tight : {false, true}) {
            const SearchSize s = largestSearch(tight, scale);
            if (products ? s.products > splice::kMaxProducts : s.lags > splice::kMaxLags) {
                return false;
            }
        }
    }
    return true;
}
static_assert(everySearchFits(true), "the search's scratch holds the longest window");
static_assert(everySearchFits(false), "the search's scratch holds every lag of a range");

// Crossfade length in samples for this ratio.
int32_t crossfadeLength(float ratio, const PitchVoice::Distances& d) {
    double length =
        d.fadeSpan / std::max(std::fabs(1.0 - static_cast<double>(ratio)), kMinPitchDistance);
    length = std::max(std::min(length, d.maxFade), d.minFade);
    return static_cast<int32_t>(length);
}

}  // namespace

PitchVoice::PitchVoice() : distances_(distancesFor(tight_, scale_)), motion_(motionFor()) {}

void PitchVoice::setScale(int32_t scale) {
    scale_ = std::min(std::max(scale, 1), VoiceRing::kMaxScale);
    distances_ = distancesFor(tight_, scale_);
    motion_ = motionFor();
    clear();
}

void PitchVoice::setTight(bool tight) {
    if (tight == tight_) return;  // set every block: the distances only when the mode changed
    tight_ = tight;
    distances_ = distancesFor(tight_, scale_);
    motion_ = motionFor();
}

void PitchVoice::clear() {
    heads.splicing = false;
    heads.delay = distances_.startDelay;
}

PitchVoice::Motion PitchVoice::motionFor() const {
    const bool shrinking = ratio_ >= 1.0f, growing = ratio_ < 1.0f;
    Motion m;
    m.step = 1.0 - static_cast<double>(ratio_);
    m.sign = shrinking ? -1.0 : 1.0;
    m.threshold = shrinking ? -distances_.shortTrigger
                  : growing ? distances_.longTrigger
                            : std::numeric_limits<double>::infinity();
    m.minDelay = kMinDelay;
    m.maxDelay = distances_.maxDelay;
    return m;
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

SearchWindow searchWindow(const PitchVoice& v, int32_t newest, int32_t fadeLength) {
    const PitchVoice::Distances& d = v.distances();
    // The ratio no larger than the scratch is sized for (everySearchFits).
    const float ratio = std::min(v.ratio(), PitchVoice::kMaxRatio);
    const int32_t window =
        static_cast<int32_t>(std::max(ratio * static_cast<float>(fadeLength), d.minWindow));
    const int32_t di = static_cast<int32_t>(v.heads.delay);
    SearchWindow w;
    w.count = std::max(std::min(di - d.windowGap, window), d.minCount);
    w.stride = d.stride;
    w.products = (w.count + w.stride - 1) / w.stride;  // offsets 0, stride, ... below count
    w.refStart = newest - di;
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

LagGrid lagGrid(const PitchVoice& v, const SearchWindow& w) {
    const PitchVoice::Distances& d = v.distances();
    LagGrid g;
    g.target = v.heads.delay + (v.ratio() < 1.0f ? -d.jump : d.jump);
    g.targetIndex = static_cast<int32_t>(g.target);
    g.range = d.range;
    const int32_t stride = w.stride;
    const int32_t lowest = w.count + d.candidateMargin - g.targetIndex;
    const int32_t highest = d.maxCandidateDelay - g.targetIndex;
    g.first = lowest <= -g.range ? -g.range
                                 : -g.range + stride * ((lowest + g.range + stride - 1) / stride);
    g.last = highest >= g.range   ? g.range
             : highest < -g.range ? -g.range - stride
                                  : -g.range + stride * ((highest + g.range) / stride);
    return g;
}

// The lag of the grid whose candidate correlates best with the window, less a penalty that grows
// towards the ends of the range; on a tie the earlier, more negative lag.
int32_t bestLag(const VoiceRing& ring, int32_t newest, const SearchWindow& w, const LagGrid& g,
                const splice::Kernels& sums) {
    splice::Span span;
    span.ring = ring.samples();
    span.ringMask = ring.mask();
    span.stride = w.stride;
    span.products = w.products;
    span.refStart = w.refStart;
    span.lagZeroStart = newest - g.targetIndex;
    span.firstLag = g.first;
    span.lastLag = g.last;
    span.range = g.range;
    return splice::bestLag(span, sums);
}

}  // namespace

void PitchVoice::findSplice(const VoiceRing& ring, int32_t newest, const splice::Kernels& sums) {
    const int32_t fadeLength = crossfadeLength(ratio_, distances_);
    const SearchWindow window = searchWindow(*this, newest, fadeLength);
    const LagGrid grid = lagGrid(*this, window);
    const int32_t lag = grid.first <= grid.last ? bestLag(ring, newest, window, grid, sums) : 0;

    heads.fadePhase = 0.0f;
    heads.spliceDelay = grid.target + lag;
    heads.fadeStep = 1.0f / static_cast<float>(fadeLength);
    heads.splicing = true;
}
