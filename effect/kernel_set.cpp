// Each instruction set's kernels, and the one place that asks the processor which it runs.
#include "kernel_set.h"

KernelSets runnableKernelSets() {
    KernelSets all;
    KernelSet* sets = all.sets;
    int32_t& count = all.count;
    sets[count++] = {"plain", &splice::plainKernels(), plainVoices, plainTanhBlock};
#if defined(__x86_64__)
    sets[count++] = {"sse2", &splice::sse2Kernels(), sse2Voices, pairsTanhBlock};
    // AVX2 for the voices, AVX2 and FMA for the sums; the tanh takes AVX, which every such
    // processor has.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
        sets[count++] = {"avx2", &splice::avx2Kernels(), avx2Voices, avxTanhBlock};
    }
#elif defined(__aarch64__)
    sets[count++] = {"neon", &splice::neonKernels(), neonVoices, pairsTanhBlock};
#elif defined(__arm__)
    sets[count++] = {"vfp", &splice::vfpKernels(), plainVoices, plainTanhBlock};
#endif
    return all;
}

KernelSet chosenKernelSet() {
    const KernelSets all = runnableKernelSets();
    return all.sets[all.count - 1];
}
