// voice_steadiness [--onsets N] [--threads N] [--sine]
//
// How steadily each voice follows a held note, whenever the note starts. For each voice (both
// intervals of the two middle ones), each mode and 44.1 and 48 kHz, a fresh instance with that
// voice alone hears one note N times (default 64), the k-th time after k x 131 samples of
// silence (at 64 onsets, up to 8253 samples: more than a splice cycle and more than a period of
// the note, so the note meets every point of both). The tool measures the voice's level at its
// own note (the played note times the voice's ratio) in dB against the played note's, and prints
// the lowest and highest over the onsets for E1, A1, E2, A2, E3 and A3, and the lowest note from
// which on every semitone up to A3 keeps its level within kSteadyDb of the played note's at
// every onset.
//
// The note is a bass tone (the demo bass's fundamental and three overtones), or a sine with
// --sine, its fundamental at an amplitude of 0.2. The level is measured from 50 ms after the
// start, when every read head has reached the note, for one second (bins of 1 Hz), within a
// quarter tone and at least 3 Hz either side of the voice's note. Each voice plays alone at full
// level, the dry signal at 0, through the whole chain as a host runs it (the low-pass at its
// default 12 kHz passes these notes, the gate opens within milliseconds).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "velmorax.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr double kRates[] = {44100.0, 48000.0};
constexpr int kModes = 2;  // Smooth, Tight
// The second set takes the other interval of the two middle voices: a fourth down, a fifth up.
constexpr int kIntervalSets = 2;
constexpr int kVoices = Velmorax::kNumVoices;

// The notes of the table, and the semitones scanned for the lowest steady note, as MIDI numbers.
constexpr int kTableNotes[] = {28, 33, 40, 45, 52, 57};  // E1 A1 E2 A2 E3 A3
constexpr int kLowestScanned = 21;                       // A0
constexpr int kHighestScanned = 57;                      // A3
constexpr int kScanned = kHighestScanned - kLowestScanned + 1;

constexpr double kSteadyDb = 3.0;
constexpr int kOnsetStep = 131;        // samples of silence between one onset and the next
constexpr double kMeasureFrom = 0.05;  // seconds after the note starts
constexpr double kMeasureFor = 1.0;
constexpr int32_t kBlock = 128;

constexpr float kFundamental = 0.2f;
// What a voice at 100 % passes to the output: its level, 1.5, and the final scale; the note stays
// below the clipper's knee.
constexpr double kFullLevelGain = 1.5 * 0.69984;
constexpr double kBassPartials[] = {1.0, 0.3, 0.12, 0.05};
constexpr double kSinePartials[] = {1.0, 0.0, 0.0, 0.0};

double frequencyOf(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

std::string nameOf(int midi) {
    static const char* const names[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                        "F#", "G",  "G#", "A",  "A#", "B"};
    return names[midi % 12] + std::to_string(midi / 12 - 1);
}

const char* voiceName(int set, int voice) {
    static const char* const names[kIntervalSets][kVoices] = {
        {"-2 Oct", "-1 Oct", "+1 Oct", "+2 Oct"}, {"", "-1 Oct Fourth", "+1 Oct Fifth", ""}};
    return names[set][voice];
}

// The amplitude of what x holds within a quarter tone of hz (at least three bins either side),
// from the power of those bins of its Hann-windowed spectrum.
double amplitudeNear(const std::vector<float>& x, const std::vector<double>& hann, double rate,
                     double hz) {
    const size_t n = hann.size();
    const double seconds = static_cast<double>(n) / rate;
    const long centre = std::lround(hz * seconds);
    const long first = std::max(
        1L, std::min(centre - 3, static_cast<long>(hz * std::pow(2.0, -1.0 / 24.0) * seconds)));
    const long last = std::max(
        centre + 3, static_cast<long>(std::ceil(hz * std::pow(2.0, 1.0 / 24.0) * seconds)));
    double power = 0.0;
    for (long k = first; k <= last; ++k) {
        // Goertzel's recurrence for bin k.
        const double w = 2.0 * kPi * static_cast<double>(k) / static_cast<double>(n);
        const double c = 2.0 * std::cos(w);
        double s1 = 0.0, s2 = 0.0;
        for (size_t i = 0; i < n; ++i) {
            const double s = hann[i] * x[i] + c * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        power += s1 * s1 + s2 * s2 - c * s1 * s2;
    }
    // A sinusoid of amplitude A puts 3 A^2 n^2 / 32 into the positive bins of its main lobe.
    return std::sqrt(power * 32.0 / (3.0 * static_cast<double>(n) * static_cast<double>(n)));
}

struct Levels {
    double lowest[kVoices], highest[kVoices];
};

// Every voice's level over the onsets of one note, in dB against the played note.
Levels measure(double rate, int mode, int set, int midi, int onsets, const double* partials) {
    const double hz = frequencyOf(midi);
    const size_t measured = static_cast<size_t>(kMeasureFor * rate);
    const size_t from = static_cast<size_t>(kMeasureFrom * rate);
    std::vector<double> hann(measured);
    for (size_t i = 0; i < measured; ++i)
        hann[i] = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) /
                                       static_cast<double>(measured));
    std::vector<float> note(from + measured);
    for (size_t i = 0; i < note.size(); ++i) {
        const double phase = 2.0 * kPi * hz * static_cast<double>(i) / rate;
        double sum = 0.0;
        for (size_t h = 0; h < std::size(kBassPartials); ++h)
            sum += partials[h] * std::sin((h + 1) * phase);
        note[i] = kFundamental * static_cast<float>(sum);
    }

    Levels levels;
    std::fill(std::begin(levels.lowest), std::end(levels.lowest), 0.0);
    std::fill(std::begin(levels.highest), std::end(levels.highest), 0.0);
    std::vector<float> heard(measured);
    for (int v = 0; v < kVoices; ++v) {
        if (voiceName(set, v)[0] == '\0') continue;
        const Velmorax::VoiceRole& role = Velmorax::kVoiceRoles[v];
        const double ratio = set == 0 ? role.ratio : role.secondRatio;
        levels.lowest[v] = 1e9;
        levels.highest[v] = -1e9;
        for (int onset = 0; onset < onsets; ++onset) {
            // The voice alone at full level, through the whole chain as a host runs it.
            auto engine = std::make_unique<Velmorax>();
            engine->setHostSampleRate(rate);
            engine->setMaxBlockSize(kBlock);
            engine->setParameterPlain(Velmorax::kDry, 0.0f);
            for (const Velmorax::VoiceRole& r : Velmorax::kVoiceRoles)
                engine->setParameterPlain(r.level, r.voice == v ? 100.0f : 0.0f);
            engine->setParameterPlain(Velmorax::kMode, static_cast<float>(mode));
            engine->setParameterPlain(Velmorax::kDownInterval, static_cast<float>(set));
            engine->setParameterPlain(Velmorax::kUpInterval, static_cast<float>(set));
            const size_t silence = static_cast<size_t>(onset) * kOnsetStep;
            const size_t total = silence + note.size();
            float in[kBlock], left[kBlock], right[kBlock];
            float* inputs[2] = {in, in};
            float* outputs[2] = {left, right};
            for (size_t at = 0; at < total; at += kBlock) {
                const int32_t frames = static_cast<int32_t>(std::min<size_t>(kBlock, total - at));
                for (int32_t i = 0; i < frames; ++i)
                    in[i] = at + i < silence ? 0.0f : note[at + i - silence];
                engine->processBlock(inputs, outputs, frames);
                for (int32_t i = 0; i < frames; ++i)
                    if (at + i >= silence + from) heard[at + i - silence - from] = left[i];
            }
            const double amplitude = amplitudeNear(heard, hann, rate, hz * ratio) / kFullLevelGain;
            const double db = 20.0 * std::log10(amplitude / kFundamental + 1e-12);
            levels.lowest[v] = std::min(levels.lowest[v], db);
            levels.highest[v] = std::max(levels.highest[v], db);
        }
    }
    return levels;
}

struct Job {
    int rate, mode, set, note;  // indices; note counts from kLowestScanned
};

std::string range(double lowest, double highest) {
    char text[32];
    // Rounded first, so that a level just below 0 shows as 0.0, not -0.0.
    const auto tenths = [](double db) { return std::round(db * 10.0) / 10.0 + 0.0; };
    std::snprintf(text, sizeof text, "%.1f..%.1f", tenths(lowest), tenths(highest));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    int onsets = 64;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const double* partials = kBassPartials;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--sine") == 0) partials = kSinePartials;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--onsets") == 0) onsets = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--threads") == 0)
            threads = static_cast<unsigned>(std::max(1, std::atoi(argv[i + 1])));
    }

    std::vector<Job> jobs;
    for (int r = 0; r < 2; ++r)
        for (int m = 0; m < kModes; ++m)
            for (int s = 0; s < kIntervalSets; ++s)
                for (int n = 0; n < kScanned; ++n) jobs.push_back({r, m, s, n});
    std::vector<Levels> results(jobs.size());
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (size_t j = t; j < jobs.size(); j += threads) {
                const Job& job = jobs[j];
                results[j] = measure(kRates[job.rate], job.mode, job.set, kLowestScanned + job.note,
                                     onsets, partials);
            }
        });
    for (std::thread& thread : pool) thread.join();

    std::printf(
        "Level of each voice at its note, dB against the played note, lowest..highest over "
        "%d onsets\n(a held %s; %.0f to %.0f ms after it starts); lowest steady: "
        "every semitone from it to A3 within %.0f dB\nat every onset\n",
        onsets, partials == kSinePartials ? "sine" : "bass tone", kMeasureFrom * 1000,
        (kMeasureFrom + kMeasureFor) * 1000, kSteadyDb);
    const auto at = [&](int r, int m, int s, int midi) -> const Levels& {
        return results[((r * kModes + m) * kIntervalSets + s) * kScanned + midi - kLowestScanned];
    };
    for (int r = 0; r < 2; ++r)
        for (int m = 0; m < kModes; ++m) {
            std::printf("\n%.1f kHz, %s\n%-14s", kRates[r] / 1000.0, m == 0 ? "Smooth" : "Tight",
                        "voice");
            for (int midi : kTableNotes) std::printf(" %11s", nameOf(midi).c_str());
            std::printf("  lowest steady\n");
            for (int s = 0; s < kIntervalSets; ++s)
                for (int v = 0; v < kVoices; ++v) {
                    if (voiceName(s, v)[0] == '\0') continue;
                    std::printf("%-14s", voiceName(s, v));
                    for (int midi : kTableNotes) {
                        const Levels& l = at(r, m, s, midi);
                        std::printf(" %11s", range(l.lowest[v], l.highest[v]).c_str());
                    }
                    int lowestSteady = kHighestScanned + 1;
                    while (lowestSteady > kLowestScanned &&
                           at(r, m, s, lowestSteady - 1).lowest[v] >= -kSteadyDb)
                        --lowestSteady;
                    const std::string name =
                        lowestSteady > kHighestScanned ? "above A3"
                        : lowestSteady == kLowestScanned
                            ? nameOf(lowestSteady) + " or lower"
                            : nameOf(lowestSteady) + " (" +
                                  std::to_string(
                                      static_cast<int>(std::lround(frequencyOf(lowestSteady)))) +
                                  " Hz)";
                    std::printf("  %s\n", name.c_str());
                }
        }
    return 0;
}
