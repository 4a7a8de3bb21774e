// binding_count <vst|lv2> <seconds> <process:0|1>
//
// Renders <seconds> of the test signal at 44100 Hz through one built edition of the plug-in, as a
// host does, with all four voices at full level, in blocks of 128 frames. With process 0 it does
// everything but the call, so the difference of two runs under an instruction counter is the
// cost of one edition's audio path: engine, frame and binding.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editions.h"
#include "engine_setup.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: binding_count <vst|lv2> <seconds> <process:0|1>\n");
        return 2;
    }
    constexpr double kSampleRate = 44100.0;
    constexpr int32_t kFrames = bench::kBlockFrames;
    const long seconds = std::strtol(argv[2], nullptr, 10);
    const bool process = std::strtol(argv[3], nullptr, 10) != 0;
    const long blocks = seconds * static_cast<long>(kSampleRate) / kFrames;
    std::unique_ptr<bench::Edition> edition = bench::openEdition(argv[1], kSampleRate, kFrames);
    if (!edition) {
        std::fprintf(stderr, "binding_count: no edition %s, or it does not load\n", argv[1]);
        return 1;
    }

    std::vector<float> left(static_cast<size_t>(blocks * kFrames)), right(left.size());
    bench::TestSignal(kSampleRate)
        .render(left.data(), right.data(), static_cast<int32_t>(left.size()));
    float in[2][kFrames], out[2][kFrames] = {};
    float* const inputs[2] = {in[0], in[1]};
    float* const outputs[2] = {out[0], out[1]};
    float sum = 0.0f;
    for (long b = 0; b < blocks; ++b) {
        const size_t at = static_cast<size_t>(b) * kFrames;
        std::memcpy(in[0], &left[at], sizeof in[0]);
        std::memcpy(in[1], &right[at], sizeof in[1]);
        if (process) edition->process(inputs, outputs, kFrames);
        sum += out[0][0] + out[1][kFrames - 1];
    }
    std::printf("%s blocks %ld process %d checksum %.9g\n", argv[1], blocks, process ? 1 : 0, sum);
    return 0;
}
