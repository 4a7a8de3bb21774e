// instance_memory: the memory one instance takes, at each sample rate.
//
// For each rate it opens an engine as the benchmarks do (all four voices at full level), runs one
// second of audio in the rate's blocks, and prints the heap the instance holds then (the C
// library's count of bytes in use, mapped blocks included) beside the size of the object itself.
// Then the same through the built VST 2.x library, as a host opens it (the binding's state, the
// effect record and the host's own records of one instance included; the library's code and
// static data are loaded once before and not counted). Nothing is allocated after the start, so
// the figures are the same however long it runs.
#include <malloc.h>

#include <cstdio>

#include "engine_setup.h"
#include "vst_host.h"

namespace {

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

}  // namespace

int main() {
    const double rates[] = {22050.0, 32000.0, 44100.0,  48000.0,
                            88200.0, 96000.0, 176400.0, 192000.0};
    static float in[2][bench::kMaxBlockFrames], out[2][bench::kMaxBlockFrames];
    float* inputs[2] = {in[0], in[1]};
    float* outputs[2] = {out[0], out[1]};
    std::printf("Velmorax object: %zu bytes (%.1f KiB)\n", sizeof(Velmorax),
                sizeof(Velmorax) / 1024.0);
    std::printf("%9s  %12s  %9s\n", "rate", "heap bytes", "KiB");
    size_t largest = 0;
    bench::makeEngine(bench::Setting::AllVoicesFull,
                      44100.0);  // the process's own first allocations
    for (double rate : rates) {
        const size_t before = heapInUse();
        const int32_t frames = bench::blockFramesAt(rate);
        auto engine = bench::makeEngine(bench::Setting::AllVoicesFull, rate, frames);
        for (long done = 0; done < static_cast<long>(rate); done += frames) {
            for (int32_t i = 0; i < frames; ++i)
                in[0][i] = in[1][i] = (i % 64 < 32) ? 0.25f : -0.25f;
            engine->processBlock(inputs, outputs, frames);
        }
        const size_t held = heapInUse() - before;
        largest = held > largest ? held : largest;
        std::printf("%9.0f  %12zu  %9.1f\n", rate, held, held / 1024.0);
    }
    std::printf("largest: %.1f KiB per engine\n", largest / 1024.0);

    vhost::Library library(VELMORAX_PLUGIN_PATH);
    if (!library.ok()) {
        std::fprintf(stderr, "instance_memory: %s\n", library.error().c_str());
        return 1;
    }
    std::printf("\nthrough %s\n%9s  %12s  %9s\n", VELMORAX_PLUGIN_PATH, "rate", "heap bytes",
                "KiB");
    largest = 0;
    for (double rate : rates) {
        const size_t before = heapInUse();
        const int32_t frames = bench::blockFramesAt(rate);
        vhost::Instance instance;
        instance.recordCalls = false;
        if (!instance.open(library.entry())) return 1;
        instance.start(rate, frames);
        for (long done = 0; done < static_cast<long>(rate); done += frames) {
            for (int32_t i = 0; i < frames; ++i)
                in[0][i] = in[1][i] = (i % 64 < 32) ? 0.25f : -0.25f;
            instance.processReplacing(inputs, outputs, frames);
        }
        const size_t held = heapInUse() - before;
        largest = held > largest ? held : largest;
        std::printf("%9.0f  %12zu  %9.1f\n", rate, held, held / 1024.0);
        instance.close();
    }
    std::printf("largest: %.1f KiB per instance of the plug-in\n", largest / 1024.0);
    return 0;
}
