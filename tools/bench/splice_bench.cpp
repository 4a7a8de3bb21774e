// Benchmarks of the engine on the build machine (not part of the test run):
//  - one findSplice per engine voice ratio and mode, beside the plain masked loop over the same
//    offsets (tests/support/plain_splice_search), with the speed-up printed at the end;
//  - CPU time per second of stereo audio for a few settings at 44100 and 48000 Hz;
//  - the worst single 128-frame block of a long run at 48000 Hz, against its real-time budget.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine_setup.h"
#include "pitch_voice.h"
#include "plain_splice_search.h"

namespace {

const float kRatios[] = {0.25f, 0.5f, 0.75f, 1.5f, 2.0f, 4.0f};

// A voice at the moment its search triggers, its ring filled with the test signal.
std::unique_ptr<PitchVoice> voiceAtTrigger(float ratio, bool tight) {
    auto v = std::make_unique<PitchVoice>();
    v->tight = tight;
    v->ratio = ratio;
    v->clear();
    bench::TestSignal signal(44100.0);
    float right[PitchVoice::kBaseRingSize];
    signal.render(v->buffer, right, PitchVoice::kBaseRingSize);
    v->writeIndex = 4321;
    v->delay = ratio < 1.0f ? (tight ? 1072.0 : 1644.0) : 360.0;
    return v;
}

void findSplice(benchmark::State& state, float ratio, bool tight) {
    auto v = voiceAtTrigger(ratio, tight);
    for (auto _ : state) {
        v->splicing = false;
        v->findSplice();
        benchmark::DoNotOptimize(v->spliceDelay);
    }
}

void plainSearch(benchmark::State& state, float ratio, bool tight) {
    auto v = voiceAtTrigger(ratio, tight);
    for (auto _ : state) {
        double d = plainSpliceDelay<1>(*v);
        benchmark::DoNotOptimize(d);
    }
}

// One iteration is one second of stereo audio, so the time per iteration is the CPU time per
// second of audio and one millisecond of it is 0.1 % of a core.
void secondOfAudio(benchmark::State& state, bench::Setting setting, double sampleRate) {
    bench::BlockRunner runner(setting, sampleRate);
    const long blocks = static_cast<long>(sampleRate) / bench::kBlockFrames;
    for (auto _ : state) {
        for (long b = 0; b < blocks; ++b) runner.next(true);
    }
    benchmark::DoNotOptimize(runner.checksum());
}

double threadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// The worst block of sixty seconds of audio at 48000 Hz, each block timed on the thread's CPU
// clock. Every run does the same work block for block, but the machine is shared, so the run is
// repeated and each block's cost is its quickest time over the runs: worst_us is the largest of
// those, raw_worst_us the slowest single block seen at all.
void worstBlock(benchmark::State& state, bench::Setting setting) {
    constexpr double kSampleRate = 48000.0;
    constexpr long kBlocks = 60 * 48000 / bench::kBlockFrames;
    constexpr int kRuns = 5;
    std::vector<double> quickest(kBlocks, 1e9);
    double rawWorst = 0.0;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            bench::BlockRunner runner(setting, kSampleRate);
            for (long b = 0; b < kBlocks; ++b) {
                const double start = threadSeconds();
                runner.next(true);
                const double spent = threadSeconds() - start;
                quickest[b] = std::min(quickest[b], spent);
                rawWorst = std::max(rawWorst, spent);
            }
            benchmark::DoNotOptimize(runner.checksum());
        }
    }
    const double worst = *std::max_element(quickest.begin(), quickest.end());
    const double budget = bench::kBlockFrames / kSampleRate;
    state.counters["worst_us"] = worst * 1e6;
    state.counters["worst_pct_budget"] = 100.0 * worst / budget;
    state.counters["raw_worst_us"] = rawWorst * 1e6;
}

// The console output, plus the search speed-ups of each pair once every run is in.
class SpeedUpReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nfindSplice speed-up over the plain masked loop (same offsets, same run):\n");
        for (const auto& [name, fast] : times) {
            if (name.rfind("findSplice/", 0) != 0) continue;
            const auto plain = times.find("plainSearch/" + name.substr(11));
            if (plain != times.end() && fast > 0.0) {
                std::printf("  %-24s %8.2f us  plain %8.2f us  x%.2f\n", name.substr(11).c_str(),
                            fast / 1e3, plain->second / 1e3, plain->second / fast);
            }
        }
    }

private:
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    for (bool tight : {false, true}) {
        for (float ratio : kRatios) {
            char suffix[48];
            std::snprintf(suffix, sizeof suffix, "%s/ratio_%.2f", tight ? "tight" : "smooth", ratio);
            benchmark::RegisterBenchmark((std::string("findSplice/") + suffix).c_str(), findSplice, ratio, tight);
            benchmark::RegisterBenchmark((std::string("plainSearch/") + suffix).c_str(), plainSearch, ratio, tight);
        }
    }
    for (double rate : {44100.0, 48000.0}) {
        for (bench::Setting s : {bench::Setting::Defaults, bench::Setting::Classic3Oct, bench::Setting::AllVoicesFull}) {
            const std::string name = std::string("secondOfAudio/") + bench::settingName(s) + "/" +
                                     std::to_string(static_cast<int>(rate));
            benchmark::RegisterBenchmark(name.c_str(), secondOfAudio, s, rate)->Unit(benchmark::kMillisecond);
        }
    }
    for (bench::Setting s : {bench::Setting::Defaults, bench::Setting::Classic3Oct, bench::Setting::AllVoicesFull}) {
        benchmark::RegisterBenchmark((std::string("worstBlock48k/") + bench::settingName(s)).c_str(), worstBlock, s)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    SpeedUpReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
