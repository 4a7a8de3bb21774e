// VoiceRing: the past input samples that every pitch-shift voice of an engine reads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

class VoiceRing {
public:
    // The voices' distances fit 44.1 and 48 kHz; at higher rates they are `scale` times as long,
    // and so is the ring in use: the first kBaseSize * scale samples of the storage.
    static constexpr int32_t kBaseSize = 8192;
    static constexpr int32_t kMaxScale = 4;

    // The voices' interpolated read: kReadWidth samples, from the one before the sample at its
    // position to the two after it. Every margin a read needs follows from this.
    static constexpr int32_t kReadWidth = 4;
    static constexpr int32_t kReadBefore = 1;
    // A read at delay d touches delays ceil(d) - kReadReach to ceil(d) + kReadBefore: none
    // further than kReadReach from d either way.
    static constexpr int32_t kReadReach = kReadWidth - 1 - kReadBefore;
    static_assert(kReadReach >= kReadBefore + 1, "the reach covers the older side too");
    // The room a head keeps from the samples it must not read (the newest sample's future, and
    // what a chunk run ahead has overwritten): a read's reach, and as much again to spare.
    static constexpr int32_t kReadClearance = 2 * kReadReach;
    // The first samples repeat past the end of the ring in use, so that the samples of any
    // interpolated read lie in order in memory.
    static constexpr int32_t kGuard = kReadWidth - 1;

    // The most samples a run ahead writes and can take back (writeAhead, takeBack).
    static constexpr int32_t kMaxAhead = 128;
    // What a run ahead overwrote, and the ring's position before it.
    struct Overwritten {
        float samples[kMaxAhead];
        int32_t frames;
        int32_t writeIndex;
        int32_t zeroRun;
    };

    const float* samples() const { return samples_; }
    int32_t writeIndex() const { return writeIndex_; }  // the newest sample
    int32_t scale() const { return scale_; }
    int32_t size() const { return kBaseSize * scale_; }
    int32_t mask() const { return size() - 1; }
    // Every read of the ring gives +0.0.
    bool silent() const { return zeroRun_ >= size(); }

    // 1, 2 or 4 (kMaxScale), any other scale taken down to one of them: the mask needs a size
    // that is a power of two. Empties the ring.
    void setScale(int32_t scale) {
        static_assert(kMaxScale == 4, "the scales below");
        scale_ = scale >= 4 ? 4 : scale >= 2 ? 2 : 1;
        clear();
    }

    // Empties the ring; the first sample written lands at index 1.
    void clear() {
        std::fill(samples_, samples_ + size() + kGuard, 0.0f);
        writeIndex_ = 0;
        zeroRun_ = size();
    }

    // Appends input[i] for i < frames, one at a time: after each, calls each(i, index), which may
    // read the ring up to that index but not write it. writeIndex() moves on at the end. Always
    // inline, so that each is compiled into its caller's loop, for the caller's instruction set.
    template <class Each>
    [[gnu::always_inline]] void writeEach(const float* input, int32_t frames, Each&& each) {
        const int32_t m = mask();
        int32_t w = writeIndex_;
        for (int32_t i = 0; i < frames; ++i) {
            w = (w + 1) & m;
            store(w, input[i]);
            each(i, w);
        }
        writeIndex_ = w;
        countInput(input, frames);
    }

    // Appends frames samples of +0.0. On a silent ring every sample is +0.0 already, so only the
    // write index moves.
    void writeSilence(int32_t frames) {
        if (silent()) {
            writeIndex_ = (writeIndex_ + frames) & mask();
            return;
        }
        for (int32_t i = 0; i < frames; ++i) {
            writeIndex_ = (writeIndex_ + 1) & mask();
            store(writeIndex_, 0.0f);
        }
        zeroRun_ = std::min(zeroRun_ + frames, size());
    }

    // Appends frames samples (at most kMaxAhead) and keeps what they overwrote in kept, for
    // takeBack.
    void writeAhead(const float* input, int32_t frames, Overwritten& kept) {
        kept.frames = frames, kept.writeIndex = writeIndex_, kept.zeroRun = zeroRun_;
        const int32_t m = mask();
        int32_t w = writeIndex_;
        for (int32_t i = 0; i < frames; ++i) {
            w = (w + 1) & m;
            kept.samples[i] = samples_[w];
            store(w, input[i]);
        }
        writeIndex_ = w;
        countInput(input, frames);
    }

    // Undoes the writeAhead that filled kept, the last write: samples, write index and zero run.
    void takeBack(const Overwritten& kept) {
        const int32_t m = mask();
        for (int32_t i = 0, w = kept.writeIndex; i < kept.frames; ++i) {
            w = (w + 1) & m;
            store(w, kept.samples[i]);
        }
        writeIndex_ = kept.writeIndex;
        zeroRun_ = kept.zeroRun;
    }

    // For setting up a state: sets the sample at index (masked) and counts the ring as not
    // silent.
    void put(int32_t index, float x) {
        store(index & mask(), x);
        zeroRun_ = 0;
    }
    // For setting up a state: moves the newest sample to index (masked), writing nothing.
    void moveWriteIndex(int32_t index) { writeIndex_ = index & mask(); }

    // Whether every sample of input is +0.0.
    static bool allPositiveZero(const float* input, int32_t frames) {
        uint32_t bits = 0;
        for (int32_t i = 0; i < frames; ++i) bits |= bitsOf(input[i]);
        return bits == 0;
    }

private:
    // The one way a sample enters the storage: with its guard copy.
    void store(int32_t index, float x) {
        samples_[index] = x;
        if (index < kGuard) samples_[size() + index] = x;
    }

    // After frames samples of input have been appended: counts the +0.0 samples at their end.
    void countInput(const float* input, int32_t frames) {
        int32_t zeros = 0;
        while (zeros < frames && isPositiveZero(input[frames - 1 - zeros])) ++zeros;
        zeroRun_ = zeros == frames ? std::min(zeroRun_ + frames, size()) : zeros;
    }

    static uint32_t bitsOf(float x) {
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        return bits;
    }
    static bool isPositiveZero(float x) { return bitsOf(x) == 0; }

    float samples_[kBaseSize * kMaxScale + kGuard] = {};
    int32_t writeIndex_ = 0;  // the newest sample
    // How many of the newest samples are +0.0, up to the ring's size: at the size, every read
    // of the ring gives +0.0.
    int32_t zeroRun_ = kBaseSize;
    int32_t scale_ = 1;
};
