// The lane packs the voice bank runs its voices in: one voice a lane, each lane doing the IEEE
// operations of the plain loop (the scalar pack, one voice) in the same order. Each instruction
// set's pack lives in its own file (voice_lanes_sse2.cpp, voice_lanes_neon.cpp), beside the steps
// it runs (voice_steps.h).
//
// A lane pack P gives float lanes F, double lanes D, float-width and double-width lane masks M
// and W, and the operations below. Masks and selects work on bits, so a select keeps every bit
// of the value it picks.
#pragma once

#include <cmath>
#include <cstdint>

#define VELMORAX_INLINE [[gnu::always_inline]] inline

namespace voice_lanes {

constexpr float kCatmullRomFactors[] = {0.5f, 2.0f, 3.0f, 4.0f, 5.0f};

// 4-point Catmull-Rom between x0 and x1 at t in [0, 1], in the nested form whose rounding the
// voices' output depends on.
// P::times<k>(x) is x times the k-th of 0.5, 2, 3, 4, 5.
template <class P>
VELMORAX_INLINE typename P::F catmullRom(typename P::F xm1, typename P::F x0, typename P::F x1,
                                         typename P::F x2, typename P::F t) {
    return x0 + P::template times<0>(t) *
                    ((x1 - xm1) + t * ((P::template times<1>(xm1) - P::template times<4>(x0) +
                                        P::template times<3>(x1) - x2) +
                                       t * (P::template times<2>(x0 - x1) + x2 - xm1)));
}

// One voice: the plain loop's values and its read, the reference of the lane packs.
struct ScalarPack {
    static constexpr int kLanes = 1;
    using F = float;
    using D = double;
    using M = bool;
    using W = bool;

    static F splat(float x) { return x; }
    static D splatD(double x) { return x; }
    template <int k>
    static F times(F x) {
        return kCatmullRomFactors[k] * x;
    }
    static void store(float* out, F x) { *out = x; }
    // x held within [low, high] (low < high); a NaN stays NaN.
    static D clamp(D x, D low, D high) {
        if (x > high) return high;
        if (x < low) return low;
        return x;
    }

    // The ring read at delay d behind index w: floor(w - d) is the sample at t = 0. The ring's
    // guard keeps the four samples in order in memory.
    VELMORAX_INLINE static F read(const float* ring, uint32_t mask, int32_t w, D d) {
        const double pos = w - d;
#if defined(__aarch64__)
        const int32_t c = static_cast<int32_t>(std::floor(pos));  // one instruction there
        const double frac = pos - c;
#else
        // floor without a library call: pos is far inside int32. What the truncation leaves is
        // exact, so where it is negative, adding 1 rounds the same value as pos - (c - 1).
        int32_t c = static_cast<int32_t>(pos);
        double frac = pos - c;
        if (frac < 0.0) {
            --c;
            frac = frac + 1.0;
        }
#endif
        // Rounded to float even where pos - c lies just below 1 and becomes 1.0.
        const float t = static_cast<float>(frac);
        const float* x = ring + (static_cast<uint32_t>(c - 1) & mask);
        return catmullRom<ScalarPack>(x[0], x[1], x[2], x[3], t);
    }

    // The lanes to and from arrays, for the steps that leave them (the start and end of a chunk,
    // the splice search).
    static void toArray(double* a, D x) { a[0] = x; }
    static void toArray(float* a, F x) { a[0] = x; }
    static void toArray(bool* a, M x) { a[0] = x; }
    static D fromD(const double* x) { return x[0]; }
    static F fromF(const float* x) { return x[0]; }
    static M fromM(const bool* x) { return x[0]; }
};

}  // namespace voice_lanes
