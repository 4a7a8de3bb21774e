// The plain voice kernel, one voice after another (the reference of every instruction set's lanes,
// and the kernel for processors without vectors), and the plain path sample by sample.
#include "kernel_set.h"
#include "voice_steps.h"

void plainVoices(VoiceRing& ring, PitchVoice* voices, const float* input, float* out,
                 int32_t frames, const splice::Kernels& sums) {
    processInLanes<ScalarPack>(ring, voices, input, out, frames, sums);
}

void processVoicesPlain(VoiceRing& ring, PitchVoice* voices, int32_t count, const float* input,
                        float* out, int32_t frames) {
    const splice::Kernels& sums = splice::plainKernels();
    switch (count) {
        case 1:
            return runVoices<ScalarPack, false, 1>(ring, voices, input, out, frames, sums);
        case 2:
            return runVoices<ScalarPack, false, 2>(ring, voices, input, out, frames, sums);
        case 3:
            return runVoices<ScalarPack, false, 3>(ring, voices, input, out, frames, sums);
        case 4:
            return runVoices<ScalarPack, false, 4>(ring, voices, input, out, frames, sums);
        default:
            return;
    }
}
