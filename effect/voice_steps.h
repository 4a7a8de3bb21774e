// The voices' per-sample work, written once for every lane pack (voice_lanes.h): the ring takes
// the sample, each voice reads its heads, crossfades, advances and, at its trigger, searches for
// its next splice. Included by each instruction set's voice kernels (voice_lanes_*.cpp), each
// with its own pack; the unnamed namespace keeps every copy inside its file, compiled for that
// file's instruction set alone.
#pragma once

#include <algorithm>
#include <cmath>

#include "run_sums.h"
#include "voice_bank.h"
#include "voice_lanes.h"

namespace {

using voice_lanes::ScalarPack;

// The lanes' read (voice_lanes.h) takes x[c - 1] to x[c + 2] for the sample c at its position:
// the ring's margins are made for that width.
static_assert(VoiceRing::kReadWidth == 4 && VoiceRing::kReadBefore == 1,
              "the ring's margins follow the lanes' read");

// One group of P::kLanes voices, its heads and motion in registers for a chunk.
template <class P>
struct Lanes {
    typename P::D delay, splice, step, sign, threshold, minDelay, maxDelay;
    typename P::F phase, phaseStep;
    typename P::M crossfading;
};

// Each lane's voice state as arrays, the way into and out of the lanes.
template <int L>
struct HeadArrays {
    double delay[L], splice[L];
    float phase[L], phaseStep[L];
    bool crossfading[L];
};

template <class P>
[[gnu::always_inline]] inline Lanes<P> loadLanes(const PitchVoice* voices) {
    constexpr int L = P::kLanes;
    HeadArrays<L> h;
    double step[L], sign[L], threshold[L];
    for (int l = 0; l < L; ++l) {
        const PitchVoice::Heads& heads = voices[l].heads;
        const PitchVoice::Motion m = voices[l].motion();
        h.delay[l] = heads.delay, h.splice[l] = heads.spliceDelay;
        h.phase[l] = heads.fadePhase, h.phaseStep[l] = heads.fadeStep;
        h.crossfading[l] = heads.splicing;
        step[l] = m.step, sign[l] = m.sign, threshold[l] = m.threshold;
    }
    // The bounds are the ring's, the same for every voice on it.
    const PitchVoice::Motion m = voices[0].motion();
    return {P::fromD(h.delay),     P::fromD(h.splice),     P::fromD(step),        P::fromD(sign),
            P::fromD(threshold),   P::splatD(m.minDelay),  P::splatD(m.maxDelay), P::fromF(h.phase),
            P::fromF(h.phaseStep), P::fromM(h.crossfading)};
}

template <class P>
[[gnu::always_inline]] inline void toArrays(HeadArrays<P::kLanes>& h, const Lanes<P>& s) {
    P::toArray(h.delay, s.delay), P::toArray(h.splice, s.splice);
    P::toArray(h.phase, s.phase), P::toArray(h.phaseStep, s.phaseStep);
    P::toArray(h.crossfading, s.crossfading);
}

template <class P>
[[gnu::always_inline]] inline void storeLanes(const Lanes<P>& s, PitchVoice* voices) {
    HeadArrays<P::kLanes> h;
    toArrays(h, s);
    for (int l = 0; l < P::kLanes; ++l) {
        voices[l].heads = {h.delay[l], h.splice[l], h.phase[l], h.phaseStep[l], h.crossfading[l]};
    }
}

// The voices whose lanes triggered search, one at a time; h holds every lane's heads before and
// the crossfades the searches start after.
template <int L>
[[gnu::noinline]] void searchVoices(HeadArrays<L>& h, const bool* triggered, PitchVoice* voices,
                                    const VoiceRing& ring, int32_t w, const splice::Kernels& sums) {
    for (int l = 0; l < L; ++l) {
        if (!triggered[l]) continue;
        PitchVoice& voice = voices[l];
        voice.heads = {h.delay[l], h.splice[l], h.phase[l], h.phaseStep[l], false};
        voice.findSplice(ring, w, sums);
        h.splice[l] = voice.heads.spliceDelay, h.phase[l] = voice.heads.fadePhase;
        h.phaseStep[l] = voice.heads.fadeStep, h.crossfading[l] = voice.heads.splicing;
    }
}

template <class P>
[[gnu::always_inline]] inline void searchLanes(Lanes<P>& s, typename P::W triggered,
                                               PitchVoice* voices, const VoiceRing& ring, int32_t w,
                                               const splice::Kernels& sums) {
    HeadArrays<P::kLanes> h;
    bool which[P::kLanes];
    toArrays(h, s);
    P::toArray(which, triggered);
    searchVoices(h, which, voices, ring, w, sums);
    s.splice = P::fromD(h.splice);
    s.phase = P::fromF(h.phase);
    s.phaseStep = P::fromF(h.phaseStep);
    s.crossfading = P::fromM(h.crossfading);
}

// One sample of one voice, the plain loop's form of stepLanes: branches where the lanes select,
// the same operations on every path taken.
// The extremes of the splice heads its searches place, for a caller that must know where they
// lie (the chunk run ahead, below).
struct SpliceSpan {
    double lowest = 0.0, highest = 0.0;
    void take(double splice) {
        lowest = std::min(lowest, splice);
        highest = std::max(highest, splice);
    }
};

template <bool kSilent>
[[gnu::always_inline]] inline float stepOne(Lanes<ScalarPack>& s, const float* samples,
                                            uint32_t mask, int32_t w, PitchVoice* voice,
                                            const VoiceRing& ring, const splice::Kernels& sums,
                                            SpliceSpan* placed = nullptr) {
    const float main = kSilent ? 0.0f : ScalarPack::read(samples, mask, w, s.delay);
    float out = main;
    bool following = true;
    if (s.crossfading) {
        const float src = kSilent ? 0.0f : ScalarPack::read(samples, mask, w, s.splice);
        const float before = s.phase;
        s.phase = before + s.phaseStep;
        s.splice = s.splice + s.step;
        const float weight = before * before * (3.0f - 2.0f * before);
        out = main * (1.0f - weight) + weight * src;
        if (s.phase < 1.0f) {
            s.delay = s.delay + s.step;
            following = false;
        } else {
            s.crossfading = false;
            s.delay = s.splice;
        }
    }
    if (following) {
        s.delay = s.delay + s.step;
        if (s.sign * s.delay >= s.threshold) {
            searchLanes(s, true, voice, ring, w, sums);
            if (placed != nullptr) placed->take(s.splice);
        }
    }
    if (s.delay > s.maxDelay) {
        s.delay = s.maxDelay;
    } else if (s.delay < s.minDelay) {
        s.delay = s.minDelay;
    }
    return out;
}

// One voice over frames samples, the index before the first in w, sample i's output at
// out[i * stride]. A voice that follows its main head inside the
// bounds drifts toward its trigger, which lies inside them too, so no bound can hold it before the
// trigger fires: until then each sample is a read and a step, without the crossfade's test or the
// bounds.
template <bool kSilent>
[[gnu::always_inline]] inline void runOne(Lanes<ScalarPack>& one, const float* samples,
                                          uint32_t mask, int32_t w, int32_t frames, float* out,
                                          int32_t stride, PitchVoice* voice, const VoiceRing& ring,
                                          const splice::Kernels& sums, SpliceSpan* placed) {
    for (int32_t i = 0; i < frames;) {
        if (!one.crossfading && one.delay >= one.minDelay && one.delay <= one.maxDelay) {
            while (i < frames) {
                w = (w + 1) & static_cast<int32_t>(mask);
                out[i++ * stride] = kSilent ? 0.0f : ScalarPack::read(samples, mask, w, one.delay);
                one.delay = one.delay + one.step;
                if (one.sign * one.delay >= one.threshold) {
                    searchLanes(one, true, voice, ring, w, sums);
                    if (placed != nullptr) placed->take(one.splice);
                    one.delay = ScalarPack::clamp(one.delay, one.minDelay, one.maxDelay);
                    break;
                }
            }
        } else {
            w = (w + 1) & static_cast<int32_t>(mask);
            out[i++ * stride] = stepOne<kSilent>(one, samples, mask, w, voice, ring, sums, placed);
        }
    }
}

// One sample of a group: both reads, the crossfade, the advance, the trigger and the bounds, in
// the order and with the operations of a single voice.
template <class P, bool kSilent>
[[gnu::always_inline]] inline typename P::F stepLanes(Lanes<P>& s, const float* samples,
                                                      uint32_t mask, int32_t w, PitchVoice* voices,
                                                      const VoiceRing& ring,
                                                      const splice::Kernels& sums) {
    using F = typename P::F;
    using M = typename P::M;
    using W = typename P::W;
    const F main = kSilent ? P::splat(0.0f) : P::read(samples, mask, w, s.delay);
    F out = main;
    M continues = s.crossfading;
    if (P::any(s.crossfading)) {
        const F src = kSilent ? P::splat(0.0f) : P::read(samples, mask, w, s.splice);
        const F one = P::splat(1.0f);
        const F before = s.phase;
        const F phaseSum = before + s.phaseStep;
        const F weight = before * before * (P::splat(3.0f) - P::splat(2.0f) * before);
        const F mixed = main * (one - weight) + weight * src;
        out = P::select(s.crossfading, mixed, main);
        // A crossfade goes on while the phase stays below 1; on its last sample the main head
        // takes over the splice head, which has already advanced, and then advances once more:
        // two steps.
        continues = P::both(s.crossfading, P::less(phaseSum, one));
        const W completes = P::widen(P::butNot(s.crossfading, continues));
        s.splice = P::selectD(P::widen(s.crossfading), s.splice + s.step, s.splice);
        s.phase = P::select(s.crossfading, phaseSum, s.phase);
        s.delay = P::selectD(completes, s.splice, s.delay);
        s.crossfading = continues;
    }
    s.delay = s.delay + s.step;
    // The trigger is tested off a crossfade only, before the bounds.
    const W triggered = P::butNotW(P::atLeast(s.sign * s.delay, s.threshold), P::widen(continues));
    if (P::any(triggered)) searchLanes(s, triggered, voices, ring, w, sums);
    s.delay = P::clamp(s.delay, s.minDelay, s.maxDelay);
    return out;
}

// One sample of a group of lanes, or of one voice in the plain loop.
template <class P, bool kSilent>
[[gnu::always_inline]] inline typename P::F step(Lanes<P>& s, const float* samples, uint32_t mask,
                                                 int32_t w, PitchVoice* voices,
                                                 const VoiceRing& ring,
                                                 const splice::Kernels& sums) {
    if constexpr (P::kLanes == 1) {
        return stepOne<kSilent>(s, samples, mask, w, voices, ring, sums);
    } else {
        return stepLanes<P, kSilent>(s, samples, mask, w, voices, ring, sums);
    }
}

// kGroups * P::kLanes voices over frames samples of input (unread when kSilent: the ring is
// silent and so is the input, so only the write index moves).
template <class P, bool kSilent, int kGroups>
void runVoices(VoiceRing& ring, PitchVoice* voices, const float* input, float* out, int32_t frames,
               const splice::Kernels& sums) {
    constexpr int L = P::kLanes;
    constexpr int kCount = kGroups * L;
    Lanes<P> lanes[kGroups];
    for (int g = 0; g < kGroups; ++g) lanes[g] = loadLanes<P>(voices + g * L);
    const float* const samples = ring.samples();
    const uint32_t mask = static_cast<uint32_t>(ring.mask());
    const int32_t start = ring.writeIndex();
    // Every group's sample i, the newest sample at index w.
    auto stepGroups = [&](int32_t i, int32_t w) {
        for (int g = 0; g < kGroups; ++g) {
            P::store(out + i * kCount + g * L,
                     step<P, kSilent>(lanes[g], samples, mask, w, voices + g * L, ring, sums));
        }
    };
    if constexpr (kSilent && L == 1) {
        // Nothing is read but the silent ring, so the voices may run one after the other, each
        // with its state in registers.
        for (int g = 0; g < kGroups; ++g) {
            Lanes<P> one = lanes[g];
            runOne<true>(one, samples, mask, start, frames, out + g, kCount, voices + g, ring, sums,
                         nullptr);
            lanes[g] = one;
        }
        ring.writeSilence(frames);
    } else if constexpr (kSilent) {
        for (int32_t i = 0, w = start; i < frames; ++i) {
            w = (w + 1) & static_cast<int32_t>(mask);
            stepGroups(i, w);
        }
        ring.writeSilence(frames);
    } else {
        ring.writeEach(input, frames, stepGroups);
    }
    for (int g = 0; g < kGroups; ++g) storeLanes(lanes[g], voices + g * L);
}

// The chunks the plain loop runs ahead at most (the ring keeps the samples they overwrite).
constexpr int32_t kAheadFrames = VoiceRing::kMaxAhead;

// The bounds of the heads a chunk of frames may run ahead from: every read then stays
// kReadClearance clear of the samples it must not see. A read lies at most kReadReach from its
// head and a head moves less than 1 + |step| a sample; the searches read between their window,
// behind the main head, and the largest candidate delay.
//
// Only the plain kernel (voice_lanes_plain.cpp) instantiates the template that calls them.
//
// The least splice head, so that no read reaches a sample newer than the one it is for.
[[maybe_unused]] double lowestAhead(const PitchVoice& voice, int32_t frames) {
    return VoiceRing::kReadClearance + frames * std::fabs(voice.motion().step);
}
// The most any head, so that no read reaches the ring's oldest frames samples, overwritten.
[[maybe_unused]] double highestAhead(const VoiceRing& ring, int32_t frames) {
    return static_cast<double>(ring.size() - 2 * frames - VoiceRing::kReadClearance);
}

// The plain loop's chunk with one voice's state in registers at a time (sixteen double registers
// hold one voice, not four): the chunk's input goes into the ring first, then each voice reads its
// way through all of it. That gives the bits of runVoices as long as no read reaches the ring's
// oldest frames samples, which the chunk has overwritten, or a sample newer than the one it is
// for: as long as every head, and every splice head placed during the chunk, starts within
// [lowestAhead, highestAhead]. They are checked on entry and after each voice's chunk; outside them
// the chunk is taken back (ring, heads) and false returned, for the caller to run it sample by
// sample. frames <= kAheadFrames.
template <int kCount>
bool runVoicesAhead(VoiceRing& ring, PitchVoice* voices, const float* input, float* out,
                    int32_t frames, const splice::Kernels& sums) {
    const float* const samples = ring.samples();
    const uint32_t mask = static_cast<uint32_t>(ring.mask());
    const double high = highestAhead(ring, frames);
    double low[kCount];
    PitchVoice::Heads before[kCount];
    for (int v = 0; v < kCount; ++v) {
        const PitchVoice& voice = voices[v];
        const PitchVoice::Heads& h = voice.heads;
        low[v] = lowestAhead(voice, frames);
        const bool within = h.delay <= high &&
                            (!h.splicing || (h.spliceDelay >= low[v] && h.spliceDelay <= high)) &&
                            voice.distances().maxCandidateDelay <= high;
        if (!within) return false;  // also for a NaN head
        before[v] = h;
    }
    const int32_t start = ring.writeIndex();
    VoiceRing::Overwritten overwritten;
    ring.writeAhead(input, frames, overwritten);
    for (int v = 0; v < kCount; ++v) {
        Lanes<ScalarPack> one = loadLanes<ScalarPack>(voices + v);
        SpliceSpan placed{low[v], high};
        runOne<false>(one, samples, mask, start, frames, out + v, kCount, voices + v, ring, sums,
                      &placed);
        storeLanes(one, voices + v);
        if (!(placed.lowest >= low[v] && placed.highest <= high)) {
            ring.takeBack(overwritten);
            for (int k = 0; k < kCount; ++k) voices[k].heads = before[k];
            return false;
        }
    }
    return true;
}

}  // namespace

namespace {

// The bank's chunk in lanes of P (VoiceBank::process). The plain pack runs its chunks ahead where
// it can.
template <class P>
void processInLanes(VoiceRing& ring, PitchVoice* voices, const float* input, float* out,
                    int32_t frames, const splice::Kernels& sums) {
    constexpr int kVoices = VoiceBank::kVoices;
    static_assert(kVoices % P::kLanes == 0, "whole groups of lanes");
    constexpr int kGroups = kVoices / P::kLanes;
    if (ring.silent() && VoiceRing::allPositiveZero(input, frames)) {
        runVoices<P, true, kGroups>(ring, voices, input, out, frames, sums);
    } else if constexpr (P::kLanes == 1) {
        for (int32_t first = 0; first < frames; first += kAheadFrames) {
            const int32_t n = std::min(frames - first, kAheadFrames);
            float* chunk = out + first * kVoices;
            if (!runVoicesAhead<kVoices>(ring, voices, input + first, chunk, n, sums)) {
                runVoices<P, false, kGroups>(ring, voices, input + first, chunk, n, sums);
            }
        }
    } else {
        runVoices<P, false, kGroups>(ring, voices, input, out, frames, sums);
    }
}

}  // namespace
