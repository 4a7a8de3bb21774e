// What the reliability tests share: the plug-in loaded once per process, instances whose host
// callback stays allocation-free and safe to call from two threads, stereo rendering in blocks,
// and checks on rendered audio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "signals.h"
#include "vst_host.h"

namespace rely {

constexpr int32_t kParameterCount = 16;
constexpr int32_t kProgramCount = 17;
// The frame scales every sample by this after the soft clip, which stops at 1.0.
constexpr float kOutputBound = 0.69984f;

// Iteration counts are multiplied by this fraction: --scale=F on the command line, read by our
// main. Emulated and instrumented runs use it to stay short.
double iterationScale();
void setIterationScale(double scale);
// full × scale, at least 1.
int scaled(int full);

// The built plug-in, loaded on first use and kept for the process.
const vhost::Library& plugin();

// A new instance, or null when the plug-in refused to create one. Its host callback records
// nothing, so it neither allocates nor writes host-side state from the plug-in's threads.
std::unique_ptr<vhost::Instance> openInstance();
// A new instance after the usual start at the given rate and announced block size.
std::unique_ptr<vhost::Instance> startedInstance(double sampleRate, int32_t blockSize);

using signals::Stereo;

// The first `frames` frames (all of them when there are fewer).
Stereo head(const Stereo& audio, size_t frames);

using signals::musicSignal;

// Processes frames [pos, pos + frames) of input into the same frames of output, out of place.
void processSlice(vhost::Instance& instance, const Stereo& input, Stereo& output, size_t pos,
                  int32_t frames);
// Calls slice(block, pos, frames) for consecutive blocks covering [0, total), cut to the given
// sizes in turn (repeating the list); block counts from 0.
template <typename Slice>
void forEachBlock(size_t total, const std::vector<int32_t>& blocks, Slice slice) {
    size_t pos = 0;
    for (size_t b = 0; pos < total; ++b) {
        const size_t want = static_cast<size_t>(blocks[b % blocks.size()]);
        const size_t frames = want < total - pos ? want : total - pos;
        slice(b, pos, static_cast<int32_t>(frames));
        pos += frames;
    }
}

// Processes input through the instance out of place, cutting it into blocks of the given sizes
// in turn (repeating the list), and returns the output.
Stereo render(vhost::Instance& instance, const Stereo& input, const std::vector<int32_t>& blocks);
Stereo render(vhost::Instance& instance, const Stereo& input, int32_t block);

// Index of the first frame whose left or right sample is not finite or lies outside
// ±kOutputBound, or -1.
long firstOutOfBound(const Stereo& audio);
// Index of the first frame at which the two differ in any bit, or -1 when they are identical;
// when one is longer, the end of the shorter one counts as a difference.
long firstBitDifference(const Stereo& a, const Stereo& b);
// Root mean square over both channels of frames [from, to).
double rms(const Stereo& audio, size_t from, size_t to);

// effSetChunk's answer.
intptr_t loadChunk(vhost::Instance& instance, std::vector<uint8_t>& chunk);
// Every cell as its bits, by getParameter.
std::vector<uint32_t> cellBits(vhost::Instance& instance);
// The state chunk of a new instance after selecting the program: its preset's state; empty when
// no instance opens.
std::vector<uint8_t> programChunk(int32_t program);

}  // namespace rely
