// The voice kernels for 64-bit ARM's NEON: the bank's four voices in one group of lanes.
#if defined(__aarch64__)

#include <arm_neon.h>

#include "kernel_set.h"
#include "voice_steps.h"

namespace voice_lanes {
namespace {

// Four voices in NEON registers: floats in one, doubles in two.
struct NeonPack {
    // Equal to VoiceBank::kVoices, so one group holds the whole bank.
    static constexpr int kLanes = 4;
    using F = float32x4_t;
    using M = uint32x4_t;
    // lo holds voices 0 and 1, hi voices 2 and 3, the order of the float lanes. The other
    // operations here keep that split, so lane l means the same voice in F, D, M and W.
    struct D {
        float64x2_t lo, hi;
        friend D operator+(D a, D b) { return {vaddq_f64(a.lo, b.lo), vaddq_f64(a.hi, b.hi)}; }
        friend D operator*(D a, D b) { return {vmulq_f64(a.lo, b.lo), vmulq_f64(a.hi, b.hi)}; }
    };
    // Each 64-bit lane is all ones or all zeros; selectD picks bit by bit and would mix two
    // doubles on anything else.
    struct W {
        uint64x2_t lo, hi;
    };

    static F splat(float x) { return vdupq_n_f32(x); }
    static D splatD(double x) { return {vdupq_n_f64(x), vdupq_n_f64(x)}; }
    // Four of the factors in one register, multiplied in by lane (the same multiply).
    template <int k>
    static F times(F x) {
        if constexpr (k == 1) {
            return x + x;  // exact, as 2 * x
        } else {
            // The lane number must be a compile-time constant, hence k as a template argument. 2
            // is left out to fit four factors, so the later ones move down by one: k = 2 reads
            // lane 1 (3.0), k = 4 reads lane 3 (5.0).
            const F factors = {0.5f, 3.0f, 4.0f, 5.0f};
            return vmulq_laneq_f32(x, factors, k == 0 ? 0 : k - 1);
        }
    }
    static M less(F a, F b) { return vcltq_f32(a, b); }
    // A NaN on either side compares false, as >= does in scalar code.
    static W atLeast(D a, D b) { return {vcgeq_f64(a.lo, b.lo), vcgeq_f64(a.hi, b.hi)}; }
    static M both(M a, M b) { return vandq_u32(a, b); }
    // vbic computes a and not b, with the operands in the order of the name.
    static M butNot(M a, M b) { return vbicq_u32(a, b); }
    static W butNotW(W a, W b) { return {vbicq_u64(a.lo, b.lo), vbicq_u64(a.hi, b.hi)}; }
    static W widen(M m) {
        // Signed, so that widening copies the top bit: 0xFFFFFFFF becomes 64 ones. Zero extension
        // would leave the upper half clear and break selectD.
        const int32x4_t s = vreinterpretq_s32_u32(m);
        return {vreinterpretq_u64_s64(vmovl_s32(vget_low_s32(s))),
                vreinterpretq_u64_s64(vmovl_high_s32(s))};
    }
    static bool any(M m) { return vmaxvq_u32(m) != 0; }
    // The or folds both halves into one register, and a set bit in either of them makes the
    // maximum nonzero.
    static bool any(W m) { return vmaxvq_u32(vreinterpretq_u32_u64(vorrq_u64(m.lo, m.hi))) != 0; }
    static F select(M m, F a, F b) { return vbslq_f32(m, a, b); }
    static D selectD(W m, D a, D b) {
        return {vbslq_f64(m.lo, a.lo, b.lo), vbslq_f64(m.hi, a.hi, b.hi)};
    }
    // fmin and fmax pass a NaN on, as the scalar comparisons leave it.
    static D clamp(D x, D low, D high) {
        return {vmaxq_f64(vminq_f64(x.lo, high.lo), low.lo),
                vmaxq_f64(vminq_f64(x.hi, high.hi), low.hi)};
    }
    static void store(float* out, F x) { vst1q_f32(out, x); }

    // With w = 1, d = 2.5 and a mask of 7, pos is -1.5, its floor -2 and t 0.5. The first sample
    // is -3 & 7 = 5, so the lane loads 5, 6, 7 and 8, the last being the guard's copy of sample 0,
    // and interpolates between 6 and 7.
    VELMORAX_INLINE static F read(const float* ring, uint32_t mask, int32_t w, D d) {
        const float64x2_t at = vdupq_n_f64(static_cast<double>(w));
        const float64x2_t posLo = vsubq_f64(at, d.lo), posHi = vsubq_f64(at, d.hi);
        const float64x2_t floorLo = vrndmq_f64(posLo), floorHi = vrndmq_f64(posHi);
        // The narrowing rounds, so a fraction just below 1 can become 1.0, which catmullRom
        // accepts.
        const F t =
            vcvt_high_f32_f64(vcvt_f32_f64(vsubq_f64(posLo, floorLo)), vsubq_f64(posHi, floorHi));
        // Byte offset of each lane's first sample, floor - 1 within the ring, in 64 bits.
        const int64x2_t one = vdupq_n_s64(1);
        // Zero-extended, so the and also clears the upper bits of a negative index and leaves it
        // inside the ring.
        const uint64x2_t ringMask = vdupq_n_u64(mask);
        const uint64x2_t firstLo = vshlq_n_u64(
            vandq_u64(vreinterpretq_u64_s64(vsubq_s64(vcvtq_s64_f64(floorLo), one)), ringMask), 2);
        const uint64x2_t firstHi = vshlq_n_u64(
            vandq_u64(vreinterpretq_u64_s64(vsubq_s64(vcvtq_s64_f64(floorHi), one)), ringMask), 2);
        // Each lane's four samples, then turned so that each register holds one of the four.
        const char* bytes = reinterpret_cast<const char*>(ring);
        const F r0 = vld1q_f32(reinterpret_cast<const float*>(bytes + vgetq_lane_u64(firstLo, 0)));
        const F r1 = vld1q_f32(reinterpret_cast<const float*>(bytes + vgetq_lane_u64(firstLo, 1)));
        const F r2 = vld1q_f32(reinterpret_cast<const float*>(bytes + vgetq_lane_u64(firstHi, 0)));
        const F r3 = vld1q_f32(reinterpret_cast<const float*>(bytes + vgetq_lane_u64(firstHi, 1)));
        // zip1 pairs the first two samples of two lanes, zip2 the last two. Seen as doubles, those
        // pairs then move as units with their bits unchanged, so the first argument below becomes
        // r0[0], r1[0], r2[0], r3[0].
        const float64x2_t lo01 = vreinterpretq_f64_f32(vzip1q_f32(r0, r1));
        const float64x2_t lo23 = vreinterpretq_f64_f32(vzip1q_f32(r2, r3));
        const float64x2_t hi01 = vreinterpretq_f64_f32(vzip2q_f32(r0, r1));
        const float64x2_t hi23 = vreinterpretq_f64_f32(vzip2q_f32(r2, r3));
        return catmullRom<NeonPack>(vreinterpretq_f32_f64(vzip1q_f64(lo01, lo23)),
                                    vreinterpretq_f32_f64(vzip2q_f64(lo01, lo23)),
                                    vreinterpretq_f32_f64(vzip1q_f64(hi01, hi23)),
                                    vreinterpretq_f32_f64(vzip2q_f64(hi01, hi23)), t);
    }

    static void toArray(double* a, D x) { vst1q_f64(a, x.lo), vst1q_f64(a + 2, x.hi); }
    static void toArray(float* a, F x) { vst1q_f32(a, x); }
    static void toArray(bool* a, M x) {
        // vgetq_lane_u32 takes only a constant lane, so the loop reads lane 0 and rotates the next
        // one into place. x is a copy, so the caller's mask stays as it was.
        for (int l = 0; l < 4; ++l) a[l] = vgetq_lane_u32(x, 0) != 0, x = vextq_u32(x, x, 1);
    }
    static void toArray(bool* a, W x) {
        a[0] = vgetq_lane_u64(x.lo, 0) != 0, a[1] = vgetq_lane_u64(x.lo, 1) != 0;
        a[2] = vgetq_lane_u64(x.hi, 0) != 0, a[3] = vgetq_lane_u64(x.hi, 1) != 0;
    }
    static D fromD(const double* x) { return {vld1q_f64(x), vld1q_f64(x + 2)}; }
    static F fromF(const float* x) { return vld1q_f32(x); }
    static M fromM(const bool* x) {
        // A true must fill its whole lane, because select works on bits: a plain 1 would take a
        // single bit from the chosen value.
        const uint32_t a[4] = {x[0] ? ~0u : 0u, x[1] ? ~0u : 0u, x[2] ? ~0u : 0u, x[3] ? ~0u : 0u};
        return vld1q_u32(a);
    }
};

}  // namespace
}  // namespace voice_lanes

// Has the signature of plainVoices and avx2Voices, with no voice count: voices must point to four,
// and out must hold four floats for each frame.
void neonVoices(VoiceRing& ring, PitchVoice* voices, const float* input, float* out, int32_t frames,
                const splice::Kernels& sums) {
    processInLanes<voice_lanes::NeonPack>(ring, voices, input, out, frames, sums);
}

#endif
