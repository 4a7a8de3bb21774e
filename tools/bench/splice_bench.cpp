// Benchmarks of the engine on the build machine (not part of the test run):
//  - one findSplice per engine voice ratio and mode, beside the plain masked loop over the same
//    offsets (tools/reference/plain_splice_search), with the speed-up printed at the end, and at
//    the voice scales of the higher rates;
//  - CPU time per second of stereo audio for a few settings at 44.1, 48, 96 and 192 kHz, with the
//    higher rates' figures against the 48 kHz one printed at the end;
//  - at 44.1 kHz with all four voices full, 16-frame blocks and silence (after the signal and a
//    second of zeros), each against 128-frame blocks of the signal;
//  - the worst single block of 2.67 ms (128 frames at 48 kHz, 256 at 96, 512 at 192) of a long
//    run at each of those rates, against its real-time budget.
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
#include "voice_on_ring.h"

namespace {

const float kRatios[] = {0.25f, 0.5f, 0.75f, 1.5f, 2.0f, 4.0f};
const bench::Setting kSettings[] = {bench::Setting::Defaults, bench::Setting::Classic3Oct,
                                    bench::Setting::AllVoicesFull};

// Each rate runs in its host blocks of bench::blockFramesAt.
const double kRates[] = {44100.0, 48000.0, 96000.0, 192000.0};
constexpr double kReferenceRate = 48000.0;

// A voice at the moment its search triggers, its ring filled with the test signal at 44.1 kHz
// times the voice's scale.
std::unique_ptr<VoiceOnRing> voiceAtTrigger(float ratio, bool tight, int32_t scale = 1) {
    auto v = std::make_unique<VoiceOnRing>(tight, ratio, scale);
    const int32_t ringSize = v->ring.size();
    bench::TestSignal signal(44100.0 * scale);
    std::vector<float> left(ringSize), right(ringSize);
    signal.render(left.data(), right.data(), ringSize);
    for (int32_t i = 0; i < ringSize; ++i) v->ring.put(i, left[i]);
    v->ring.moveWriteIndex(4321 * scale);
    v->voice.heads.delay = (ratio < 1.0f ? (tight ? 1072.0 : 1644.0) : 360.0) * scale;
    return v;
}

// At scale 2 and 4 a search compares as many products over as many lags as at scale 1.
void findSplice(benchmark::State& state, float ratio, bool tight, int32_t scale) {
    auto v = voiceAtTrigger(ratio, tight, scale);
    for (auto _ : state) {
        v->voice.heads.splicing = false;
        v->findSplice();
        benchmark::DoNotOptimize(v->voice.heads.spliceDelay);
    }
}

void plainSearch(benchmark::State& state, float ratio, bool tight) {
    auto v = voiceAtTrigger(ratio, tight);
    for (auto _ : state) {
        double d = plainSpliceDelay<1>(v->voice, v->ring);
        benchmark::DoNotOptimize(d);
    }
}

// One iteration is one second of stereo audio, so the time per iteration is the CPU time per
// second of audio and one millisecond of it is 0.1 % of a core. Frames 0: the rate's own block.
void secondOfAudio(benchmark::State& state, bench::Setting setting, double sampleRate,
                   int32_t frames, bench::Signal signal) {
    if (frames == 0) frames = bench::blockFramesAt(sampleRate);
    bench::BlockRunner runner(setting, sampleRate, frames, signal);
    const long blocks = static_cast<long>(sampleRate) / frames;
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

// The worst block of sixty seconds of audio, each block timed on the thread's CPU clock. Every
// run does the same work block for block, but the machine is shared, so the run is repeated and
// each block's cost is its quickest time over the runs: worst_us is the largest of those,
// raw_worst_us the slowest single block seen at all.
void worstBlock(benchmark::State& state, bench::Setting setting, double sampleRate) {
    const int32_t frames = bench::blockFramesAt(sampleRate);
    const long blocks = 60 * static_cast<long>(sampleRate) / frames;
    constexpr int kRuns = 5;
    std::vector<double> quickest(blocks, 1e9);
    double rawWorst = 0.0;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            bench::BlockRunner runner(setting, sampleRate, frames);
            for (long b = 0; b < blocks; ++b) {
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
    const double budget = frames / sampleRate;
    state.counters["worst_us"] = worst * 1e6;
    state.counters["worst_pct_budget"] = 100.0 * worst / budget;
    state.counters["raw_worst_us"] = rawWorst * 1e6;
}

std::string secondOfAudioName(bench::Setting s, double rate) {
    return std::string("secondOfAudio/") + bench::settingName(s) + "/" +
           std::to_string(static_cast<int>(rate));
}

// The figures against 128-frame blocks of the signal, all four voices full at 44.1 kHz.
const char* const kLargeBlocks = "secondOfAudio/all_voices_full/44100";
const char* const kSmallBlocks = "secondOfAudio/all_voices_full/44100/blocks_16";
const char* const kSilence = "secondOfAudio/all_voices_full/44100/silence";

// The console output, plus the search speed-ups of each pair and the rates' costs against the
// reference rate once every run is in.
class SpeedUpReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto large = times.find(kLargeBlocks);
        if (large != times.end() && large->second > 0.0) {
            std::printf(
                "\nAgainst 128-frame blocks of the signal (all four voices full, 44100 Hz):\n");
            for (const char* name : {kSmallBlocks, kSilence}) {
                const auto other = times.find(name);
                if (other != times.end())
                    std::printf("  %-48s x%.3f\n", name, other->second / large->second);
            }
        }
        std::printf("\nfindSplice speed-up over the plain masked loop (same offsets, same run):\n");
        for (const auto& [name, fast] : times) {
            if (name.rfind("findSplice/", 0) != 0) continue;
            const auto plain = times.find("plainSearch/" + name.substr(11));
            if (plain != times.end() && fast > 0.0) {
                std::printf("  %-24s %8.2f us  plain %8.2f us  x%.2f\n", name.substr(11).c_str(),
                            fast / 1e3, plain->second / 1e3, plain->second / fast);
            }
        }
        std::printf("\nCPU per second of audio against %.0f Hz:\n", kReferenceRate);
        for (bench::Setting s : kSettings) {
            const auto reference = times.find(secondOfAudioName(s, kReferenceRate));
            if (reference == times.end() || reference->second <= 0.0) continue;
            for (double rate : kRates) {
                if (rate <= kReferenceRate) continue;
                const auto higher = times.find(secondOfAudioName(s, rate));
                if (higher == times.end()) continue;
                std::printf("  %-16s %6.0f Hz  x%.2f\n", bench::settingName(s), rate,
                            higher->second / reference->second);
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
            std::snprintf(suffix, sizeof suffix, "%s/ratio_%.2f", tight ? "tight" : "smooth",
                          ratio);
            benchmark::RegisterBenchmark((std::string("findSplice/") + suffix).c_str(), findSplice,
                                         ratio, tight, 1);
            benchmark::RegisterBenchmark((std::string("plainSearch/") + suffix).c_str(),
                                         plainSearch, ratio, tight);
            for (int32_t scale : {2, 4}) {
                const std::string scaled =
                    std::string("findSplice/") + suffix + "/scale_" + std::to_string(scale);
                benchmark::RegisterBenchmark(scaled.c_str(), findSplice, ratio, tight, scale);
            }
        }
    }
    for (double rate : kRates) {
        for (bench::Setting s : kSettings) {
            benchmark::RegisterBenchmark(secondOfAudioName(s, rate).c_str(), secondOfAudio, s, rate,
                                         0, bench::Signal::Music)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark(kSmallBlocks, secondOfAudio, bench::Setting::AllVoicesFull,
                                 44100.0, 16, bench::Signal::Music)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(kSilence, secondOfAudio, bench::Setting::AllVoicesFull, 44100.0, 0,
                                 bench::Signal::Silence)
        ->Unit(benchmark::kMillisecond);
    for (double rate : kRates) {
        if (rate < kReferenceRate) continue;
        for (bench::Setting s : kSettings) {
            const std::string name = std::string("worstBlock/") + bench::settingName(s) + "/" +
                                     std::to_string(static_cast<int>(rate));
            benchmark::RegisterBenchmark(name.c_str(), worstBlock, s, rate)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    }
    benchmark::Initialize(&argc, argv);
    SpeedUpReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
