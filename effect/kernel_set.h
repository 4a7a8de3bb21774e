// The kernels whose code depends on the instruction set, one set per instruction set: the splice
// search's sums and gather (run_sums_*.cpp), the voices' lanes (voice_lanes_*.cpp) and the soft
// clipper's tanh (portable_tanh_*.cpp). Every set gives the bits of the plain one, so the choice
// changes no output; it is made once, when an instance is created (chosenKernelSet), and the
// instance hands its set to every kernel it runs.
#pragma once

#include <cstdint>

#include "run_sums.h"

class VoiceRing;
class PitchVoice;

// The bank's four voices over frames samples of input (VoiceBank::process, whose reference is
// processVoicesPlain): out[i * 4 + v] is voice v's output for input[i]. Their searches use sums.
using VoiceKernel = void (*)(VoiceRing& ring, PitchVoice* voices, const float* input, float* out,
                             int32_t frames, const splice::Kernels& sums);
// out[i] = portableTanh(x[i]) for i < n; out may be x.
using TanhBlock = void (*)(const float* x, float* out, int32_t n);

struct KernelSet {
    const char* name;
    const splice::Kernels* sums;
    VoiceKernel voices;
    TanhBlock tanhBlock;
};

// The instruction sets' kernels beyond the sums (run_sums.h).
void plainVoices(VoiceRing& ring, PitchVoice* voices, const float* input, float* out,
                 int32_t frames, const splice::Kernels& sums);
void plainTanhBlock(const float* x, float* out, int32_t n);
#if defined(__x86_64__) || defined(__aarch64__)
void pairsTanhBlock(const float* x, float* out, int32_t n);  // two doubles a register
#endif
#if defined(__aarch64__)
void neonVoices(VoiceRing& ring, PitchVoice* voices, const float* input, float* out, int32_t frames,
                const splice::Kernels& sums);
#endif
#if defined(__x86_64__)
void sse2Voices(VoiceRing& ring, PitchVoice* voices, const float* input, float* out, int32_t frames,
                const splice::Kernels& sums);
// Only where the processor has AVX2.
void avx2Voices(VoiceRing& ring, PitchVoice* voices, const float* input, float* out, int32_t frames,
                const splice::Kernels& sums);
// Only where the processor has AVX.
void avxTanhBlock(const float* x, float* out, int32_t n);
#endif

// The sets this processor runs, the plain one first and the widest last.
struct KernelSets {
    static constexpr int32_t kMax = 3;
    KernelSet sets[kMax];
    int32_t count = 0;
    const KernelSet* begin() const { return sets; }
    const KernelSet* end() const { return sets + count; }
};
KernelSets runnableKernelSets();

// The widest set this processor runs: what an instance takes when it is created, by value.
KernelSet chosenKernelSet();
