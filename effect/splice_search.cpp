#include "splice_search.h"

#include <algorithm>

#include "run_sums.h"

namespace splice {

namespace {

// Runs summed per call of the kernels: the engine's batches of lags fit one, and so do their
// lanes and chains (three more than the runs) on the stack. Chains are shared within a call.
constexpr int32_t kPassRuns = 96;

// The runs' partial sums of the groups of four, in the set's passes.
void crossLanes(const Kernels& kernels, const double* ref, const double* cand, int32_t groups, int32_t runs,
                double (*lanes)[kLanes]) {
    int32_t g = 0;
    for (const CrossPass& pass : kernels.cross) {
        for (; g + pass.runs <= runs; g += pass.runs) pass.sum(ref, cand + g, groups, lanes + g);
    }
}

// The chains (at least four) of the groups of four, in the set's passes; the last few as the tail
// of one more pass of four, which repeats chains already summed and drops their results.
void chainSums(const Kernels& kernels, const double* cand, int32_t groups, int32_t chains, double* chain) {
    int32_t s = 0;
    for (const ChainPass& pass : kernels.chains) {
        for (; s + pass.chains <= chains; s += pass.chains) pass.sum(cand + s, groups, chain + s);
    }
    if (s == chains) return;
    const int32_t back = chains - kLanes;
    double last[kLanes] = {chain[back], chain[back + 1], chain[back + 2], chain[back + 3]};
    kernels.chains[1].sum(cand + back, groups, last);
    for (; s < chains; ++s) chain[s] = last[s - back];
}

// Adds the products after the last whole group of four, k = first .. n - 1, to lanes 0, 1, 2
// in order.
void addTail(double cross[kLanes], double energy[kLanes], const double* ref, const double* cand, int32_t first,
             int32_t n) {
    for (int32_t k = first; k < n; ++k) {
        cross[k - first] += ref[k] * cand[k];
        energy[k - first] += cand[k] * cand[k];
    }
}

}  // namespace

const Kernels& chosenKernels() {
#if defined(__x86_64__)
    return avx2Usable() ? avx2Kernels() : sse2Kernels();
#elif defined(__aarch64__)
    return neonKernels();
#else
    return plainKernels();
#endif
}

void runSumsWith(const Kernels& kernels, const double* ref, const double* cand, int32_t n, int32_t runs,
                 double* cross, double* energy) {
    const int32_t groups = n / kLanes;
    for (int32_t begin = 0; begin < runs; begin += kPassRuns) {
        const int32_t count = std::min(kPassRuns, runs - begin);
        const double* from = cand + begin;
        double lanes[kPassRuns][kLanes];
        double chain[kPassRuns + kLanes - 1];
        std::fill_n(&lanes[0][0], count * kLanes, 0.0);
        std::fill_n(chain, count + kLanes - 1, 0.0);
        crossLanes(kernels, ref, from, groups, count, lanes);
        chainSums(kernels, from, groups, count + kLanes - 1, chain);
        // Lane L of run g's energy is chain g + L, shared with its neighbours until the tail.
        if (n % kLanes == 0) {
            for (int32_t g = 0; g < count; ++g) cross[begin + g] = combine(lanes[g]);
            for (int32_t g = 0; g < count; ++g) energy[begin + g] = combine(chain + g);
            continue;
        }
        for (int32_t g = 0; g < count; ++g) {
            double e[kLanes] = {chain[g], chain[g + 1], chain[g + 2], chain[g + 3]};
            addTail(lanes[g], e, ref, from + g, groups * kLanes, n);
            cross[begin + g] = combine(lanes[g]);
            energy[begin + g] = combine(e);
        }
    }
}

void accumulateWith(const Kernels& kernels, LaneSums& sums, const double* ref, const double* cand,
                    int32_t n) {
    const int32_t groups = n / kLanes;
    // A run alone: its four lanes of energy are the chains that start at its first four samples.
    crossLanes(kernels, ref, cand, groups, 1, &sums.cross);
    chainSums(kernels, cand, groups, kLanes, sums.energy);
    addTail(sums.cross, sums.energy, ref, cand, groups * kLanes, n);
}

void accumulate(LaneSums& sums, const double* ref, const double* cand, int32_t n) {
    accumulateWith(chosenKernels(), sums, ref, cand, n);
}

void runSums(const double* ref, const double* cand, int32_t n, int32_t runs, double* cross, double* energy) {
    runSumsWith(chosenKernels(), ref, cand, n, runs, cross, energy);
}

void normalise(double refEnergy, const double* cross, const double* energy, int32_t runs, float* rho) {
    chosenKernels().normalise(refEnergy, cross, energy, runs, rho);
}

void gather(const float* ring, int32_t ringMask, int32_t start, int32_t stride, int32_t n, double* out) {
    // Contiguous runs: up to the end of the ring, then on from its start (a search's stretch
    // wraps at most once).
    int32_t index = static_cast<int32_t>(static_cast<uint32_t>(start) & static_cast<uint32_t>(ringMask));
    while (n > 0) {
        const int32_t untilWrap = (ringMask + 1 - index + stride - 1) / stride;
        const int32_t run = n < untilWrap ? n : untilWrap;
        const float* from = ring + index;
        for (int32_t k = 0; k < run; ++k) out[k] = static_cast<double>(from[stride * k]);
        out += run;
        n -= run;
        index = (index + stride * run) & ringMask;
    }
}

}  // namespace splice
