// PitchVoice: one delay-line pitch shifter whose splices are placed by waveform correlation.
#pragma once

#include <cstdint>

#include "run_sums.h"
#include "voice_ring.h"

class PitchVoice {
public:
    // The ratios the voice's distances are made for; the engine keeps its ratios within them,
    // and the search's scratch is sized for the longest window they allow.
    static constexpr float kMinRatio = 0.2f;
    static constexpr float kMaxRatio = 5.0f;

    // What a sample moves: the main read head, the splice head and the crossfade between them.
    struct Heads {
        double delay = 700.0;      // main head, samples behind the newest; within the ring's bounds
        double spliceDelay = 0.0;  // splice head during a crossfade; never held
        float fadePhase = 0.0f;
        float fadeStep = 0.01f;
        bool splicing = false;
    };

    // The voice's distances in samples at its scale (every one of them `scale` times its length
    // at 44.1 and 48 kHz) for its mode.
    struct Distances {
        double longTrigger;   // ratio < 1: search once the delay has grown to this
        double shortTrigger;  // ratio >= 1: search once the delay has shrunk to this
        double startDelay;    // halfway between the two triggers
        double maxDelay;
        int32_t jump;   // distance of the search's target from the current delay
        int32_t range;  // lags searched either side of the target
        int32_t maxCandidateDelay;
        int32_t candidateMargin;  // a candidate lies at least this far beyond the window
        double fadeSpan, maxFade, minFade;
        float minWindow;
        int32_t windowGap, minCount;
        int32_t stride;  // lags and window offsets advance by this
    };

    // The read heads. Written by the voice's own steps (and by tests that set up a state).
    Heads heads;

    PitchVoice();

    // 1, 2 or 4 (VoiceRing::kMaxScale), as the voice's ring: scales every distance, then clears.
    void setScale(int32_t scale);
    // The pitch ratio and the mode ("Tight" when tight): from the next sample on, clearing nothing.
    void setRatio(float ratio) {
        if (ratio == ratio_) return;  // set every block: the motion only when the ratio changed
        ratio_ = ratio;
        motion_ = motionFor();
    }
    void setTight(bool tight);

    float ratio() const { return ratio_; }
    bool tight() const { return tight_; }
    int32_t scale() const { return scale_; }
    const Distances& distances() const { return distances_; }

    // Puts the read head halfway between the mode's splice triggers and ends any crossfade; the
    // ring is cleared by its owner.
    void clear();

    // What holds while ratio, mode and scale do: the heads' advance per sample, the splice
    // trigger as sign * delay >= threshold (never for a NaN ratio) and the main head's bounds.
    struct Motion {
        double step;
        double sign;
        double threshold;
        double minDelay;
        double maxDelay;
    };
    const Motion& motion() const { return motion_; }

    // Called when the main head has drifted to its trigger: places the next splice where the
    // waveform best repeats, the newest sample being at index newest of the ring (which need not
    // be the ring's writeIndex yet, in the middle of a chunk). Needs the ring at the voice's scale.
    // Any set of sums gives the same splice.
    void findSplice(const VoiceRing& ring, int32_t newest, const splice::Kernels& sums);

private:
    float ratio_ = 0.5f;
    bool tight_ = false;
    int32_t scale_ = 1;
    Distances distances_;  // after the mode and scale it is made from
    Motion motion_;        // after the ratio and the distances

    Motion motionFor() const;
};
