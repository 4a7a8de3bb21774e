// VoiceRing: the past input samples that every pitch-shift voice of an engine reads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

struct VoiceRing {
    // The voices' distances fit 44.1 and 48 kHz; at higher rates they are `scale` times as long,
    // and so is the ring in use: the first kBaseSize * scale samples of the storage.
    static constexpr int32_t kBaseSize = 8192;
    static constexpr int32_t kMaxScale = 4;
    // The first three samples repeat past the end of the ring in use, so that the four samples
    // of any interpolated read lie in order in memory.
    static constexpr int32_t kGuard = 3;

    float samples[kBaseSize * kMaxScale + kGuard] = {};
    int32_t writeIndex = 0;  // the newest sample
    // How many of the newest samples are +0.0, up to the ring's size: at the size, every read
    // of the ring gives +0.0.
    int32_t zeroRun = kBaseSize;

    int32_t scale() const { return scale_; }
    int32_t size() const { return kBaseSize * scale_; }
    int32_t mask() const { return size() - 1; }
    bool silent() const { return zeroRun >= size(); }

    // 1, 2 or 4 (kMaxScale); empties the ring.
    void setScale(int32_t scale) {
        scale_ = std::min(std::max(scale, 1), kMaxScale);
        clear();
    }

    // Empties the ring; the first sample written lands at index 1.
    void clear() {
        std::fill(samples, samples + size() + kGuard, 0.0f);
        writeIndex = 0;
        zeroRun = size();
    }

    // Appends one sample and returns its index.
    int32_t write(float x) {
        const int32_t w = (writeIndex + 1) & mask();
        samples[w] = x;
        if (w < kGuard) samples[size() + w] = x;
        writeIndex = w;
        return w;
    }

    // Sets the sample at index (masked) and its guard copy, and counts the ring as not silent:
    // for setting up a state.
    void put(int32_t index, float x) {
        index &= mask();
        samples[index] = x;
        if (index < kGuard) samples[size() + index] = x;
        zeroRun = 0;
    }

    // After frames samples of input have been written: counts the +0.0 samples at their end.
    void noteInput(const float* input, int32_t frames) {
        int32_t zeros = 0;
        while (zeros < frames && isPositiveZero(input[frames - 1 - zeros])) ++zeros;
        zeroRun = zeros == frames ? std::min(zeroRun + frames, size()) : zeros;
    }

    // Whether every sample of input is +0.0.
    static bool allPositiveZero(const float* input, int32_t frames) {
        uint32_t bits = 0;
        for (int32_t i = 0; i < frames; ++i) bits |= bitsOf(input[i]);
        return bits == 0;
    }

private:
    static uint32_t bitsOf(float x) {
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        return bits;
    }
    static bool isPositiveZero(float x) { return bitsOf(x) == 0; }

    int32_t scale_ = 1;
};
