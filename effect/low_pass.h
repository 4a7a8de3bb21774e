// LowPass: the chain's second-order low-pass (the cookbook biquad, quality factor 0.7071) in
// single precision, transposed direct form II.
#pragma once

#include <cmath>

struct LowPass {
    // Normalised so that the leading denominator coefficient is 1; at construction the filter
    // passes its input unchanged.
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;

    // Coefficients for a cutoff in Hz, held at or below kMaxCutoffFraction of the rate. The state
    // is kept, so that a moving cutoff does not click.
    void design(float cutoff, float sampleRate);

    // A cutoff that moved less than this since the last design keeps the coefficients: a host's
    // slider jitter does not redesign the filter every block.
    static constexpr float kRedesignHz = 0.5f;
    // The cutoff in Hz the coefficients were last designed for (before the limit); -1: none, so
    // that the next setCutoff designs.
    float lastCutoff = -1.0f;

    // The coefficients for a cutoff, designed only when it moved by kRedesignHz or more since
    // the last design (or none was made).
    void setCutoff(float cutoff, float sampleRate) {
        if (std::fabs(cutoff - lastCutoff) < kRedesignHz) return;
        lastCutoff = cutoff;
        design(cutoff, sampleRate);
    }
    // The next setCutoff designs, whatever the cutoff; the coefficients stay until then.
    void forgetCutoff() { lastCutoff = -1.0f; }

    float process(float x) {
        const float y = b0 * x + z1;
        z1 = z2 + b1 * x - a1 * y;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void clearState() { z1 = z2 = 0.0f; }
    // The state of a copy that has run on with the same coefficients.
    void takeState(const LowPass& copy) { z1 = copy.z1, z2 = copy.z2; }

    // With no state left, an input of +0 gives +0 out and leaves the state at +0 (clearState):
    // every product with +0 is a zero, and a sum of zeros that starts from +0 is +0.
    bool settled() const { return z1 == 0.0f && z2 == 0.0f; }

    // The highest cutoff designed, as a fraction of the rate: below the Nyquist frequency, where
    // the design loses its shape.
    static constexpr float kMaxCutoffFraction = 0.45f;
};
