// The splice search's scoring over a ring: the window and the candidates gathered once, their sums
// in batches of lags through the instance's kernels, then each lag's score.
#include "splice_search.h"

#include <algorithm>
#include <cmath>

#include "run_sums.h"

namespace splice {

namespace {

static_assert(kMaxProducts % kLanes == 0, "the window's scratch holds its padding");
static_assert(kBatchRuns >= 1, "a batch holds at least one run");

// The candidates lie in ring order: run i starts i gathered samples after run 0, and a later start
// is a shorter delay, so run 0 belongs to the last lag and run i to lag lastLag - stride * i. The
// most negative lag is the last run.
struct CandidateRuns {
    int32_t count;
    int32_t lastLag;
    int32_t stride;
    int32_t lag(int32_t run) const { return lastLag - stride * run; }
};

// On a silent window every correlation is +0, so a lag's score is its penalty alone: the lag
// nearest 0 wins (0 itself lies on the grid, range being a multiple of the stride).
int32_t lagNearestZero(const Span& span) {
    if (span.firstLag > 0) return span.firstLag;
    if (span.lastLag < 0) return span.lastLag;
    return 0;
}

}  // namespace

void runSums(const Kernels& kernels, const double* ref, const double* cand, int32_t n, int32_t runs,
             double* cross, double* energy) {
    const int32_t groups = paddedLength(n) / kLanes;
    int32_t g = 0;
    for (; g + kernels.wideCross.runs <= runs; g += kernels.wideCross.runs) {
        kernels.wideCross.sum(ref, cand + g, groups, cross + g);
    }
    for (; g + kernels.narrowCross.runs <= runs; g += kernels.narrowCross.runs) {
        kernels.narrowCross.sum(ref, cand + g, groups, cross + g);
    }
    for (; g < runs; ++g) kernels.oneCross(ref, cand + g, groups, cross + g);

    // The energies' chains cover the whole groups; the padding would add squares of samples.
    const int32_t whole = n / kLanes, tail = n % kLanes;
    const int32_t chains = runs + kLanes - 1;
    double chain[kBatchRuns + kLanes - 1];
    int32_t s = 0;
    for (; s + kernels.wideChains.chains <= chains; s += kernels.wideChains.chains) {
        kernels.wideChains.sum(cand + s, whole, chain + s);
    }
    for (; s + kLanes <= chains; s += kLanes) kernels.fourChains(cand + s, whole, chain + s);
    if (s < chains) {
        // The last few as the tail of one more pass of four, which repeats chains already summed.
        const int32_t back = chains - kLanes;
        double last[kLanes];
        kernels.fourChains(cand + back, whole, last);
        for (; s < chains; ++s) chain[s] = last[s - back];
    }

    // Lanes below the tail take one product more, the last of their chain: chain s then ends
    // with cand[s + 4 whole]^2. Lane L of run g is chain g + L, with or without that product.
    const double* lane[kLanes] = {chain, chain, chain, chain};
    double longer[kBatchRuns + kLanes - 1];
    if (tail > 0) {
        for (s = 0; s < runs + tail - 1; ++s) {
            const double x = cand[s + kLanes * whole];
            longer[s] = chain[s] + x * x;
        }
        for (int32_t L = 0; L < tail; ++L) lane[L] = longer;
    }
    for (g = 0; g < runs; ++g)
        energy[g] = (lane[0][g] + lane[2][g + 2]) + (lane[1][g + 1] + lane[3][g + 3]);
}

double energyOf(const Kernels& kernels, const double* ref, int32_t n) {
    // The window against itself: its cross sum is its energy, in the same order.
    double energy;
    kernels.oneCross(ref, ref, paddedLength(n) / kLanes, &energy);
    return energy;
}

int32_t bestLag(const Span& span, const Kernels& kernels) {
    const int32_t padded = paddedLength(span.products);
    alignas(16) double ref[kMaxProducts];
    kernels.gather(span.ring, span.ringMask, span.refStart, span.stride, span.products, ref);
    std::fill(ref + span.products, ref + padded, 0.0);
    // A sum of squares is 0 only when every sample is: the outcome is known without the sums.
    const double refEnergy = energyOf(kernels, ref, span.products);
    if (refEnergy == 0.0) return lagNearestZero(span);

    const CandidateRuns runs{(span.lastLag - span.firstLag) / span.stride + 1, span.lastLag,
                             span.stride};
    // One copy of every stretch the candidates read, one element per stride.
    alignas(16) double cand[kMaxLags - 1 + kMaxProducts];
    kernels.gather(span.ring, span.ringMask, span.lagZeroStart - span.lastLag, span.stride,
                   runs.count - 1 + padded, cand);

    // Sums and correlations for a batch of runs first, then their scores: the divisions and square
    // roots of a batch overlap instead of waiting behind each lag's sums, and the batch's runs
    // share their energy chains. Batches from the last run, each scored from its last run: in
    // increasing lag, so that with a strict comparison a tie keeps the earlier, more negative lag.
    double cross[kBatchRuns], energy[kBatchRuns];
    float rho[kBatchRuns];
    constexpr float kLagPenalty = -0.02f;  // score lost at the ends of the range
    const float penaltyScale = static_cast<float>(span.range);
    const float step = static_cast<float>(span.stride);
    float bestScore = -2.0f;
    int32_t best = -1;  // the run, none yet
    for (int32_t end = runs.count; end > 0;) {
        const int32_t begin = std::max(end - kBatchRuns, 0);
        runSums(kernels, ref, cand + begin, span.products, end - begin, cross, energy);
        kernels.normalise(refEnergy, cross, energy, end - begin, rho);
        // The lag as a float steps exactly: whole numbers far inside float's 24 bits.
        float lag = static_cast<float>(runs.lag(end - 1));
        // Four lags a turn: the loop's own count and branch are a third of a lag's work.
#pragma GCC unroll 4
        for (int32_t i = end - 1; i >= begin; --i, lag += step) {
            const float score = rho[i - begin] + (std::fabs(lag) * kLagPenalty) / penaltyScale;
            if (score > bestScore) {
                bestScore = score;
                best = i;
            }
        }
        end = begin;
    }
    return best < 0 ? 0 : runs.lag(best);
}

}  // namespace splice
