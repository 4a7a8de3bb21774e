#include "phrase.h"

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Note {
    double start;   // seconds
    double length;  // seconds until the release starts
    double midi;    // pitch as a MIDI note number
    double level;   // peak amplitude
    bool plucked;   // decays while held (bass) or holds its level (chords)
};

double frequency(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// The bass has few overtones, so that the voices an octave or two below and above it appear as
// lines of their own in a spectrogram; the chords have overtones up to 6 kHz (falling as
// 1/n^1.5), so that the filter's cut shows where the voices' overtones end.
double tone(double phase, double hz, bool plucked) {
    static const double bass[] = {1.0, 0.3, 0.12, 0.05};
    double sum = 0.0;
    if (plucked) {
        for (int h = 0; h < 4; ++h) sum += bass[h] * std::sin((h + 1) * phase);
        return sum;
    }
    for (int h = 1; h * hz < 6000.0; ++h) sum += std::sin(h * phase) / std::pow(h, 1.5);
    return sum;
}

double envelope(const Note& n, double t) {
    const double attack = n.plucked ? 0.005 : 0.06;
    const double release = n.plucked ? 0.04 : 0.35;
    if (t < 0.0 || t > n.length + release) return 0.0;
    double level = t < attack ? t / attack : 1.0;
    if (n.plucked) level *= std::exp(-(t - std::min(t, attack)) / 0.5);
    if (t > n.length) level *= 1.0 - (t - n.length) / release;
    return level;
}

std::vector<Note> score() {
    std::vector<Note> notes;
    // Bass line in A minor, eighth notes at 100 beats per minute: A2 A2 C3 D3 E3 D3 C3 G2, twice.
    const double line[] = {45, 45, 48, 50, 52, 50, 48, 43};
    double t = 0.1;
    for (int pass = 0; pass < 2; ++pass)
        for (double midi : line) {
            notes.push_back({t, 0.26, midi, 0.35, true});
            t += 0.3;
        }
    // Chords Am, F, G, Am in close position around middle C, 1.2 s each.
    const double chords[][3] = {{57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {57, 60, 64}};
    t += 0.4;
    for (const auto& chord : chords) {
        for (double midi : chord) notes.push_back({t, 1.0, midi, 0.1, false});
        t += 1.2;
    }
    return notes;
}

}  // namespace

std::vector<float> makePhrase() {
    const std::vector<Note> notes = score();
    const Note& last = notes.back();
    const size_t frames = static_cast<size_t>((last.start + last.length + 0.5) * kPhraseRate);
    std::vector<float> out(frames, 0.0f);
    for (const Note& n : notes) {
        const double hz = frequency(n.midi);
        const double w = 2.0 * kPi * hz / kPhraseRate;
        const size_t first = static_cast<size_t>(n.start * kPhraseRate);
        for (size_t i = first; i < frames; ++i) {
            const double t = static_cast<double>(i - first) / kPhraseRate;
            const double e = envelope(n, t);
            if (e == 0.0 && t > n.length) break;
            out[i] += static_cast<float>(n.level * e *
                                         tone(w * static_cast<double>(i - first), hz, n.plucked));
        }
    }
    return out;
}

}  // namespace demo
