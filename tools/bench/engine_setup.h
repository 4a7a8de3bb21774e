// What the engine benchmark and the instruction counter run: a fixed stereo signal and the
// engine at a few settings, driven through the plug-in's block frame (flush-to-zero included).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "signals.h"
#include "velmorax.h"

namespace bench {

using signals::TestSignal;

enum class Setting {
    Defaults,       // a fresh instance
    Classic3Oct,    // factory program 4
    AllVoicesFull,  // "sub2", "sub1", "up1", "up2" at 100 %
};

const char* settingName(Setting setting);

// What the measured blocks hold: the test signal, or zeros once the engine has played the signal
// for kMusicSeconds and then kSilentSeconds of zeros (both before the measured blocks).
enum class Signal { Music, Silence };
constexpr double kMusicSeconds = 2.0;
constexpr double kSilentSeconds = 1.0;

constexpr int32_t kBlockFrames = 128;
// The largest block the runner takes: 2.67 ms at 192 kHz, as 128 frames are at 48 kHz.
constexpr int32_t kMaxBlockFrames = 512;

// The host block at a rate: kBlockFrames times the rate over 48 kHz, rounded to a whole factor
// (128 frames at 44.1 and 48 kHz, 256 at 88.2 and 96, 512 at 176.4 and 192), at most
// kMaxBlockFrames.
int32_t blockFramesAt(double sampleRate);

std::unique_ptr<Velmorax> makeEngine(Setting setting, double sampleRate,
                                     int32_t blockFrames = kBlockFrames);

// Stereo blocks of the test signal through processBlock. The signal is made once, up front (six
// seconds, its whole cycle of notes, then repeated), so that timing it costs nothing per block.
class BlockRunner {
public:
    // Blocks of blockSize frames, at most kMaxBlockFrames. For Signal::Silence the constructor
    // processes the music and the first second of zeros.
    BlockRunner(Setting setting, double sampleRate, int32_t blockSize = kBlockFrames,
                Signal signal = Signal::Music);
    // Copies the next input block; processes it unless only the signal is wanted.
    void next(bool process);
    float checksum() const { return sum; }

private:
    void processBlock();

    std::unique_ptr<Velmorax> engine;
    int32_t blockFrames;
    std::vector<float> left, right;
    size_t position = 0;
    float in[2][kMaxBlockFrames] = {};
    float out[2][kMaxBlockFrames] = {};
    float sum = 0.0f;
};

}  // namespace bench
