// CPU time per second of stereo audio through each built edition on the build machine: the VST
// 2.x library's processReplacing against the LV2 binary's run, at a few block sizes, all four
// voices at full level (not part of the test run). On a shared machine compare the minima of
// interleaved repetitions:
//   editions_bench --benchmark_repetitions=20 --benchmark_enable_random_interleaving=true
//                  --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "editions.h"
#include "engine_setup.h"

namespace {

constexpr double kSampleRate = 44100.0;

// One iteration is one second of audio, in blocks of state.range(0) frames.
void secondOfAudio(benchmark::State& state, const char* name) {
    const auto block = static_cast<int32_t>(state.range(0));
    auto edition = bench::openEdition(name, kSampleRate, block);
    if (!edition) {
        state.SkipWithError("the edition does not load");
        return;
    }
    const auto frames = static_cast<size_t>(kSampleRate);
    std::vector<float> left(frames), right(frames), outLeft(frames), outRight(frames);
    bench::TestSignal(kSampleRate).render(left.data(), right.data(), static_cast<int32_t>(frames));
    for (auto _ : state) {
        for (size_t at = 0; at + static_cast<size_t>(block) <= frames;
             at += static_cast<size_t>(block)) {
            float* const in[2] = {&left[at], &right[at]};
            float* const out[2] = {&outLeft[at], &outRight[at]};
            edition->process(in, out, block);
        }
        benchmark::DoNotOptimize(outLeft.data());
    }
}

}  // namespace

// The quickest repetition: what the machine gives when nothing else runs.
double quickest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

BENCHMARK_CAPTURE(secondOfAudio, vst_processReplacing, "vst")
    ->Arg(32)
    ->Arg(128)
    ->Arg(512)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", quickest);
BENCHMARK_CAPTURE(secondOfAudio, lv2_run, "lv2")
    ->Arg(32)
    ->Arg(128)
    ->Arg(512)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", quickest);

BENCHMARK_MAIN();
