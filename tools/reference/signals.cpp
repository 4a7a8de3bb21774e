/*
 * Generates test sounds: a sine built from basic arithmetic, a gliding tone with noise, and a bass
 * line under chords. musicSignal starts afresh from its arguments on each call, whereas TestSignal
 * carries its frame count, phases and noise from one render to the next, so consecutive blocks
 * join without a jump.
 */
#include "signals.h"

#include <cmath>

namespace signals {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

}  // namespace

// The phase's fraction folded into [-pi/2, pi/2], then a Taylor polynomial to x^15.
double sineOfCycles(double cycles) {
    double u = cycles - std::floor(cycles);
    if (u > 0.5) u -= 1.0;
    double x = 2.0 * kPi * u;
    // Uses sin(pi - x) = sin(x) to keep x small, where the polynomial is accurate. For 0.4 cycles,
    // x is 0.8 pi and becomes 0.2 pi.
    if (x > 0.5 * kPi) x = kPi - x;
    if (x < -0.5 * kPi) x = -kPi - x;
    // 1/1! - x^2/3! + x^4/5! - ... in Horner form; the factorials are exact in double.
    double factorial[16] = {1.0};
    for (int k = 1; k < 16; ++k) factorial[k] = factorial[k - 1] * k;
    const double x2 = x * x;
    double p = 1.0 / factorial[15];
    for (int k = 13; k >= 1; k -= 2) p = 1.0 / factorial[k] - x2 * p;
    return x * p;
}

Stereo musicSignal(size_t frames, double sampleRate, float peak, uint32_t variant) {
    Stereo out(frames);
    // Variants 0 to 3 start from 110, 137.5, 165 and 192.5 Hz. Variant 4 returns to 110 but seeds
    // the noise differently.
    const double base = 110.0 * (1.0 + 0.25 * (variant % 4));
    Noise noise{0x9E3779B9u ^ variant};
    double phase[3] = {0.0, 0.0, 0.0};
    for (size_t i = 0; i < frames; ++i) {
        // A slow glide keeps the splice search from locking onto one period.
        const double t = static_cast<double>(i) / sampleRate;
        const double f = base * (1.0 + 0.3 * std::sin(kTwoPi * 0.7 * t));
        const double partials[3] = {f, 2.01 * f, 3.5 * f};
        double sum = 0.0;
        for (int k = 0; k < 3; ++k) {
            // The phase is summed step by step because the frequency changes; computing it as
            // frequency times time would distort the glide.
            phase[k] += kTwoPi * partials[k] / sampleRate;
            sum += std::sin(phase[k]) / (k + 1);
        }
        const double hiss = static_cast<double>(noise.next()) * 0.05;
        // The partials peak at no more than 1 + 1/2 + 1/3, about 1.83, so dividing by 1.9 keeps
        // them below 1 before the hiss is added.
        const float mono = static_cast<float>((sum / 1.9 + hiss) * peak);
        out.left[i] = mono;
        out.right[i] = static_cast<float>(mono * 0.8 + std::sin(phase[1] * 0.5) * 0.1 * peak);
    }
    return out;
}

void TestSignal::render(float* left, float* right, int32_t frames) {
    static const double kBass[] = {55.0, 73.42, 65.41, 49.0};
    static const double kChord[] = {220.0, 277.18, 329.63};
    const double twoPi = 6.283185307179586;
    for (int32_t i = 0; i < frames; ++i, ++frame) {
        // A note lasts half a second: at 44100 Hz, frame 22050 begins note 1. The bass repeats
        // after four notes and the chord's transposition after three, so the whole pattern repeats
        // after twelve.
        const int64_t note = frame / static_cast<int64_t>(sampleRate * 0.5);
        const double bass = kBass[note % 4];
        phases[0] += twoPi * bass / sampleRate;
        double chord = 0.0;
        for (int k = 0; k < 3; ++k) {
            phases[k + 1] += twoPi * kChord[k] * (1.0 + 0.5 * (note % 3)) / sampleRate;
            chord += std::sin(phases[k + 1]);
        }
        const double hiss = static_cast<double>(noise.next());
        const double bassLine = 0.5 * std::sin(phases[0]) + 0.15 * std::sin(2.0 * phases[0]);
        left[i] = static_cast<float>(bassLine + 0.08 * chord + 0.01 * hiss);
        right[i] = static_cast<float>(bassLine + 0.06 * chord - 0.01 * hiss);
    }
    // Dropping whole turns leaves the sines unchanged and stops the phases from growing and losing
    // precision over a long run.
    for (double& p : phases) p = std::fmod(p, twoPi);
}

}  // namespace signals
