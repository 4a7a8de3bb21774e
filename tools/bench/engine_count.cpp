// engine_count <seconds> <process:0|1> [sample rate] [block frames] [music|silence]
//
// Renders <seconds> of the test signal (at 44100 Hz unless a rate is given) through the engine
// with all four voices at full level, in blocks of the given size (bench::blockFramesAt the rate
// by default). With "silence" the measured blocks hold zeros, after the engine has played
// bench::kMusicSeconds of the signal and bench::kSilentSeconds of zeros. With process 0 it does
// everything but the measured processing: the instance, the signal, the lead-in and the loop stay,
// so the difference of two runs under an instruction counter is the engine's own cost.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine_setup.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 6) {
        std::fprintf(stderr,
                     "usage: engine_count <seconds> <process:0|1> [sample rate] [block frames] "
                     "[music|silence]\n");
        return 2;
    }
    const long seconds = std::strtol(argv[1], nullptr, 10);
    const bool process = std::strtol(argv[2], nullptr, 10) != 0;
    const double sampleRate = argc >= 4 ? std::strtod(argv[3], nullptr) : 44100.0;
    const int32_t frames = argc >= 5 ? static_cast<int32_t>(std::strtol(argv[4], nullptr, 10))
                                     : bench::blockFramesAt(sampleRate);
    const bool silence = argc >= 6 && std::strcmp(argv[5], "silence") == 0;
    if (frames < 1 || frames > bench::kMaxBlockFrames) {
        std::fprintf(stderr, "block frames: 1 to %d\n", bench::kMaxBlockFrames);
        return 2;
    }
    const long blocks = seconds * static_cast<long>(sampleRate) / frames;

    bench::BlockRunner runner(bench::Setting::AllVoicesFull, sampleRate, frames,
                              silence ? bench::Signal::Silence : bench::Signal::Music);
    for (long b = 0; b < blocks; ++b) runner.next(process);
    std::printf("blocks %ld process %d checksum %.9g\n", blocks, process ? 1 : 0,
                runner.checksum());
    return 0;
}
