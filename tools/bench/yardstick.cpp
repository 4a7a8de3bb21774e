// velmorax_yardstick [rounds]
//
// The engine's worst case (all four voices at full level, 44100 Hz) beside SoundTouch shifting
// the same mono signal by the same four ratios (0.25, 0.5, 2, 4), in one run on one thread: CPU
// time per second of audio for each, and their ratio. The two alternate, one second of audio each
// per round, so that a busy machine slows both alike; each side's figure is its quickest round.
// Run it pinned to one core: taskset -c 3 velmorax_yardstick
//
// SoundTouch is the yardstick only: nothing of it goes into the plug-in.
#include <sched.h>
#include <time.h>

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine_setup.h"

namespace {

constexpr double kSampleRate = 44100.0;
constexpr long kBlocksPerSecond = static_cast<long>(kSampleRate) / bench::kBlockFrames;
const double kRatios[] = {0.25, 0.5, 2.0, 4.0};

double threadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Four mono pitch shifters fed the mono sum of the engine's test signal, block by block, as a
// plug-in would feed them.
class SoundTouchVoices {
public:
    SoundTouchVoices() {
        const size_t frames =
            static_cast<size_t>(6.0 * kSampleRate) / bench::kBlockFrames * bench::kBlockFrames;
        std::vector<float> left(frames), right(frames);
        bench::TestSignal(kSampleRate)
            .render(left.data(), right.data(), static_cast<int32_t>(frames));
        mono.resize(frames);
        for (size_t i = 0; i < frames; ++i) mono[i] = (left[i] + right[i]) * 0.5f;
        for (double ratio : kRatios) {
            auto voice = std::make_unique<soundtouch::SoundTouch>();
            voice->setSampleRate(static_cast<unsigned>(kSampleRate));
            voice->setChannels(1);
            voice->setPitch(ratio);
            voices.push_back(std::move(voice));
        }
    }

    void next() {
        const float* in = mono.data() + position;
        position = (position + bench::kBlockFrames) % mono.size();
        for (auto& voice : voices) {
            voice->putSamples(in, bench::kBlockFrames);
            while (voice->receiveSamples(out, bench::kBlockFrames) != 0) sum += out[0];
        }
    }

    float checksum() const { return sum; }

private:
    std::vector<float> mono;
    std::vector<std::unique_ptr<soundtouch::SoundTouch>> voices;
    size_t position = 0;
    float out[bench::kBlockFrames] = {};
    float sum = 0.0f;
};

template <class Source>
double secondOfAudio(Source& source) {
    const double start = threadSeconds();
    for (long b = 0; b < kBlocksPerSecond; ++b) source.next();
    return threadSeconds() - start;
}

struct EngineBlocks {
    bench::BlockRunner runner{bench::Setting::AllVoicesFull, kSampleRate};
    void next() { runner.next(true); }
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) != 1) {
        std::fprintf(stderr, "note: not pinned to one core (run it under taskset -c N)\n");
    }
    EngineBlocks engine;
    SoundTouchVoices yardstick;
    secondOfAudio(engine), secondOfAudio(yardstick);  // warm up: caches, first searches
    double engineBest = 1e9, yardstickBest = 1e9;
    for (int r = 0; r < rounds; ++r) {
        engineBest = std::min(engineBest, secondOfAudio(engine));
        yardstickBest = std::min(yardstickBest, secondOfAudio(yardstick));
    }
    std::printf("CPU per second of audio, quickest of %d rounds at 44100 Hz:\n", rounds);
    std::printf("  velmorax, all four voices full   %8.3f ms\n", engineBest * 1e3);
    std::printf("  soundtouch, ratios 0.25 0.5 2 4  %8.3f ms\n", yardstickBest * 1e3);
    std::printf("  velmorax / soundtouch            %8.3f\n", engineBest / yardstickBest);
    std::printf("(checksums %.6g %.6g)\n", engine.runner.checksum(), yardstick.checksum());
    return 0;
}
