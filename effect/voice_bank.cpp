// The voices' per-sample work: the ring takes the sample, each voice reads its heads, crossfades,
// advances and, at its trigger, searches for its next splice.
#include "voice_bank.h"

#include <algorithm>

#include "voice_lanes.h"

namespace {

using voice_lanes::LanePack;
using voice_lanes::ScalarPack;

// One group of P::kLanes voices, its heads and motion in registers for a chunk.
template <class P>
struct Lanes {
    typename P::D delay, splice, step, sign, threshold, minDelay, maxDelay;
    typename P::F phase, phaseStep;
    typename P::M crossfading;
};

// Each lane's voice state in, and (after the chunk, or around a search) out again.
template <class P>
Lanes<P> loadLanes(const PitchVoice* voices) {
    constexpr int L = P::kLanes;
    double delay[L], splice[L], step[L], sign[L], threshold[L], minDelay[L], maxDelay[L];
    float phase[L], phaseStep[L];
    bool crossfading[L];
    for (int l = 0; l < L; ++l) {
        const PitchVoice::Heads& h = voices[l].heads;
        const PitchVoice::Motion m = voices[l].motion();
        delay[l] = h.delay, splice[l] = h.spliceDelay, phase[l] = h.fadePhase, phaseStep[l] = h.fadeStep;
        crossfading[l] = h.splicing;
        step[l] = m.step, sign[l] = m.sign, threshold[l] = m.threshold;
        minDelay[l] = m.minDelay, maxDelay[l] = m.maxDelay;
    }
    return {P::fromD(delay), P::fromD(splice), P::fromD(step), P::fromD(sign), P::fromD(threshold),
            P::fromD(minDelay), P::fromD(maxDelay), P::fromF(phase), P::fromF(phaseStep),
            P::fromM(crossfading)};
}

template <class P>
PitchVoice::Heads laneHeads(const Lanes<P>& s, int l) {
    PitchVoice::Heads h;
    h.delay = P::laneD(s.delay, l);
    h.spliceDelay = P::laneD(s.splice, l);
    h.fadePhase = P::laneF(s.phase, l);
    h.fadeStep = P::laneF(s.phaseStep, l);
    h.splicing = P::laneM(s.crossfading, l);
    return h;
}

template <class P>
void storeLanes(const Lanes<P>& s, PitchVoice* voices) {
    for (int l = 0; l < P::kLanes; ++l) voices[l].heads = laneHeads(s, l);
}

// The lanes that triggered search, one voice at a time, and take up the crossfades they start.
template <class P>
[[gnu::noinline]] void searchLanes(Lanes<P>& s, typename P::W triggered, PitchVoice* voices,
                                   VoiceRing& ring, int32_t w) {
    constexpr int L = P::kLanes;
    double splice[L];
    float phase[L], phaseStep[L];
    bool crossfading[L];
    ring.writeIndex = w;
    for (int l = 0; l < L; ++l) {
        PitchVoice::Heads h = laneHeads(s, l);
        if (P::laneW(triggered, l)) {
            voices[l].heads = h;
            voices[l].findSplice(ring);
            h = voices[l].heads;
        }
        splice[l] = h.spliceDelay, phase[l] = h.fadePhase, phaseStep[l] = h.fadeStep, crossfading[l] = h.splicing;
    }
    s.splice = P::fromD(splice);
    s.phase = P::fromF(phase);
    s.phaseStep = P::fromF(phaseStep);
    s.crossfading = P::fromM(crossfading);
}

// One sample of a group: both reads, the crossfade, the advance, the trigger and the bounds, in
// the order and with the operations of a single voice.
template <class P, bool kSilent>
[[gnu::always_inline]] inline typename P::F stepLanes(Lanes<P>& s, const float* samples, uint32_t mask,
                                                      int32_t w, PitchVoice* voices, VoiceRing& ring) {
    using F = typename P::F;
    using M = typename P::M;
    using W = typename P::W;
    F main, src;
    if constexpr (kSilent) {
        main = src = P::splat(0.0f);
    } else {
        main = P::read(samples, mask, w, s.delay);
        src = P::any(s.crossfading) ? P::read(samples, mask, w, s.splice) : main;
    }
    const F one = P::splat(1.0f);
    const F before = s.phase;
    const F phaseSum = before + s.phaseStep;
    const F weight = before * before * (P::splat(3.0f) - P::splat(2.0f) * before);
    const F mixed = main * (one - weight) + weight * src;
    const F out = P::select(s.crossfading, mixed, main);
    // A crossfade goes on while the phase stays below 1; on its last sample the main head takes
    // over the splice head, which has already advanced, and then advances once more: two steps.
    const M continues = P::both(s.crossfading, P::less(phaseSum, one));
    const W completes = P::widen(P::butNot(s.crossfading, continues));
    s.splice = P::selectD(P::widen(s.crossfading), s.splice + s.step, s.splice);
    s.phase = P::select(s.crossfading, phaseSum, s.phase);
    s.delay = P::selectD(completes, s.splice, s.delay) + s.step;
    s.crossfading = continues;
    // The trigger is tested off a crossfade only, before the bounds.
    const W triggered = P::butNotW(P::atLeast(s.sign * s.delay, s.threshold), P::widen(continues));
    if (P::any(triggered)) searchLanes(s, triggered, voices, ring, w);
    s.delay = P::selectD(P::above(s.delay, s.maxDelay), s.maxDelay,
                         P::selectD(P::below(s.delay, s.minDelay), s.minDelay, s.delay));
    return out;
}

// count voices, P::kLanes at a time, over frames samples of input (unread when kSilent: the ring
// is silent and so is the input, so only the write index moves).
template <class P, bool kSilent>
void runVoices(VoiceRing& ring, PitchVoice* voices, int32_t count, const float* input, float* out, int32_t frames) {
    constexpr int L = P::kLanes;
    constexpr int kMaxGroups = VoiceBank::kVoices;
    const int32_t groups = std::min(count, kMaxGroups * L) / L;
    Lanes<P> lanes[kMaxGroups];
    for (int32_t g = 0; g < groups; ++g) lanes[g] = loadLanes<P>(voices + g * L);
    float* const samples = ring.samples;
    const uint32_t mask = static_cast<uint32_t>(ring.mask());
    const int32_t size = ring.size();
    int32_t w = ring.writeIndex;
    for (int32_t i = 0; i < frames; ++i) {
        w = (w + 1) & static_cast<int32_t>(mask);
        if constexpr (!kSilent) {
            samples[w] = input[i];
            if (w < VoiceRing::kGuard) samples[size + w] = input[i];
        }
        for (int32_t g = 0; g < groups; ++g) {
            P::store(out + i * count + g * L, stepLanes<P, kSilent>(lanes[g], samples, mask, w, voices + g * L, ring));
        }
    }
    ring.writeIndex = w;
    for (int32_t g = 0; g < groups; ++g) storeLanes(lanes[g], voices + g * L);
}

}  // namespace

void VoiceBank::setScale(int32_t scale) {
    ring.setScale(scale);
    for (PitchVoice& voice : voices) voice.setScale(ring.scale());
}

void VoiceBank::clear() {
    ring.clear();
    for (PitchVoice& voice : voices) voice.clear();
}

void VoiceBank::process(const float* input, float (*out)[kVoices], int32_t frames) {
    static_assert(kVoices % LanePack::kLanes == 0, "whole groups of lanes");
    if (ring.silent() && VoiceRing::allPositiveZero(input, frames)) {
        runVoices<LanePack, true>(ring, voices, kVoices, input, out[0], frames);
    } else {
        runVoices<LanePack, false>(ring, voices, kVoices, input, out[0], frames);
    }
    ring.noteInput(input, frames);
}

void processVoicesPlain(VoiceRing& ring, PitchVoice* voices, int32_t count, const float* input,
                        float* out, int32_t frames) {
    runVoices<ScalarPack, false>(ring, voices, count, input, out, frames);
}
