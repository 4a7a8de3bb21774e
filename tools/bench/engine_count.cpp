// engine_count <seconds> <process:0|1> [sample rate]
//
// Renders <seconds> of the test signal (at 44100 Hz unless a rate is given) through the engine
// with all four voices at full level, in the rate's blocks of bench::blockFramesAt. With process
// 0 it does everything but the processing: the instance, the signal and the loop stay, so the
// difference of two runs under an instruction counter is the engine's own cost.
#include <cstdio>
#include <cstdlib>

#include "engine_setup.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: engine_count <seconds> <process:0|1> [sample rate]\n");
        return 2;
    }
    const long seconds = std::strtol(argv[1], nullptr, 10);
    const bool process = std::strtol(argv[2], nullptr, 10) != 0;
    const double sampleRate = argc == 4 ? std::strtod(argv[3], nullptr) : 44100.0;
    const int32_t frames = bench::blockFramesAt(sampleRate);
    const long blocks = seconds * static_cast<long>(sampleRate) / frames;

    bench::BlockRunner runner(bench::Setting::AllVoicesFull, sampleRate, frames);
    for (long b = 0; b < blocks; ++b) runner.next(process);
    std::printf("blocks %ld process %d checksum %.9g\n", blocks, process ? 1 : 0, runner.checksum());
    return 0;
}
