/*
 * Builds a configured engine and feeds it blocks from a signal rendered in advance. The runner's
 * constructor makes the engine, fills the buffers and, for silence, plays the lead-in through the
 * same step the callers use. Each step copies one block, advances a wrapping position and adds two
 * samples to a running sum, which also covers the lead-in.
 */
#include "engine_setup.h"

#include <algorithm>
#include <cmath>

namespace bench {

const char* settingName(Setting setting) {
    switch (setting) {
        case Setting::Defaults:
            return "defaults";
        case Setting::Classic3Oct:
            return "classic3oct";
        case Setting::AllVoicesFull:
            return "all_voices_full";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

int32_t blockFramesAt(double sampleRate) {
    // The lower bound matters at low rates: 22050 / 48000 rounds to 0, which would give empty
    // blocks, so the factor becomes 1 and the block 128 frames.
    const long factor = std::max(1L, std::lround(sampleRate / 48000.0));
    return static_cast<int32_t>(std::min<long>(kBlockFrames * factor, kMaxBlockFrames));
}

std::unique_ptr<Velmorax> makeEngine(Setting setting, double sampleRate, int32_t blockFrames) {
    auto engine = std::make_unique<Velmorax>();
    engine->setHostSampleRate(sampleRate);
    engine->setMaxBlockSize(blockFrames);
    if (setting == Setting::Classic3Oct) engine->selectProgram(4);
    if (setting == Setting::AllVoicesFull) {
        for (int32_t p : {Velmorax::kSub2, Velmorax::kSub1, Velmorax::kUp1, Velmorax::kUp2}) {
            engine->setParameterPlain(p, 100.0f);
        }
    }
    return engine;
}

BlockRunner::BlockRunner(Setting setting, double sampleRate, int32_t blockSize, Signal signal)
    : engine(makeEngine(setting, sampleRate, blockSize)),
      blockFrames(std::min(blockSize, kMaxBlockFrames)) {
    // Truncated to whole blocks so that a copy never runs past the end: at 44100 Hz, 264600 frames
    // become 2067 blocks of 128, or 264576.
    const size_t frames = static_cast<size_t>(6.0 * sampleRate) / blockFrames * blockFrames;
    left.resize(frames);
    right.resize(frames);
    TestSignal(sampleRate).render(left.data(), right.data(), static_cast<int32_t>(frames));
    if (signal == Signal::Silence) {
        const long musicBlocks = static_cast<long>(kMusicSeconds * sampleRate) / blockFrames;
        for (long b = 0; b < musicBlocks; ++b) next(true);
        // Zeroing the whole buffer, after the music has played, makes every later block silent
        // wherever the position stands.
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        const long silentBlocks = static_cast<long>(kSilentSeconds * sampleRate) / blockFrames;
        for (long b = 0; b < silentBlocks; ++b) next(true);
    }
}

void BlockRunner::next(bool process) {
    std::copy(left.begin() + position, left.begin() + position + blockFrames, in[0]);
    std::copy(right.begin() + position, right.begin() + position + blockFrames, in[1]);
    // Lands exactly on 0 at the end, because the length is a multiple of the block.
    position = (position + blockFrames) % left.size();
    if (process) {
        processBlock();
    } else {
        // Using the copied input keeps the copies from being optimised away when nothing is
        // processed.
        sum += in[0][blockFrames / 2] + in[1][blockFrames - 1];
    }
}

void BlockRunner::processBlock() {
    float* inputs[2] = {in[0], in[1]};
    float* outputs[2] = {out[0], out[1]};
    engine->processBlock(inputs, outputs, blockFrames);
    sum += out[0][blockFrames / 2] + out[1][blockFrames - 1];
}

}  // namespace bench
