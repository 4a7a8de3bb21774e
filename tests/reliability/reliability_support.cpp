/*
 * Opens plug-in instances from one library that stays loaded, runs audio through them slice by
 * slice, and judges the result by bound, by bits or by level. Both render overloads end in
 * processSlice, which passes pointers into the callers' own buffers. The iteration scale is plain
 * process-wide state, so it must be set before a test calls scaled. A failed open travels on as
 * null or as an empty chunk, which callers have to check.
 */
#include "reliability_support.h"

#include "float_bits.h"
#include "instance_chunk.h"

#include <algorithm>
#include <cmath>

namespace rely {

using testfx::bitsOf;

namespace {
double scaleFactor = 1.0;
}  // namespace

double iterationScale() { return scaleFactor; }
void setIterationScale(double scale) { scaleFactor = scale; }
// Rounds to the nearest count: 200 at 0.01 gives 2, while 200 at 0.001 rounds to 0 and is lifted
// to 1, so loops still run once.
int scaled(int full) { return std::max(1, static_cast<int>(std::lround(full * scaleFactor))); }

const vhost::Library& plugin() {
    static const vhost::Library library(VELMORAX_PLUGIN_PATH);
    return library;
}

std::unique_ptr<vhost::Instance> openInstance() {
    if (!plugin().ok()) return nullptr;
    auto instance = std::make_unique<vhost::Instance>();
    // Set before open, so that calls to the host during creation go unrecorded too.
    instance->recordCalls = false;
    if (!instance->open(plugin().entry())) return nullptr;
    return instance;
}

std::unique_ptr<vhost::Instance> startedInstance(double sampleRate, int32_t blockSize) {
    auto instance = openInstance();
    if (instance) instance->start(sampleRate, blockSize);
    return instance;
}

Stereo head(const Stereo& audio, size_t frames) {
    Stereo out(std::min(frames, audio.frames()));
    std::copy_n(audio.left.begin(), out.frames(), out.left.begin());
    std::copy_n(audio.right.begin(), out.frames(), out.right.begin());
    return out;
}

void processSlice(vhost::Instance& instance, const Stereo& input, Stereo& output, size_t pos,
                  int32_t frames) {
    // The host may hand its buffers as non-const; the plug-in must not write the inputs.
    float* in[2] = {const_cast<float*>(input.left.data()) + pos,
                    const_cast<float*>(input.right.data()) + pos};
    float* out[2] = {output.left.data() + pos, output.right.data() + pos};
    instance.processReplacing(in, out, frames);
}

Stereo render(vhost::Instance& instance, const Stereo& input, const std::vector<int32_t>& blocks) {
    Stereo output(input.frames());
    // The list must not be empty and needs positive sizes, or the position would not advance. The
    // last block is cut to fit: 1000 frames by 333 run as 333, 333, 333, 1.
    forEachBlock(input.frames(), blocks, [&](size_t, size_t pos, int32_t frames) {
        processSlice(instance, input, output, pos, frames);
    });
    return output;
}

Stereo render(vhost::Instance& instance, const Stereo& input, int32_t block) {
    return render(instance, input, std::vector<int32_t>{block});
}

long firstOutOfBound(const Stereo& audio) {
    for (size_t i = 0; i < audio.frames(); ++i) {
        // NaN compares false with the bound, so the magnitude test alone would let it pass.
        for (float x : {audio.left[i], audio.right[i]})
            if (!std::isfinite(x) || std::fabs(x) > kOutputBound) return static_cast<long>(i);
    }
    return -1;
}

long firstBitDifference(const Stereo& a, const Stereo& b) {
    const size_t n = std::min(a.frames(), b.frames());
    for (size_t i = 0; i < n; ++i) {
        // Comparing bits tells 0.0 from -0.0 and lets identical NaNs match, unlike ==.
        if (bitsOf(a.left[i]) != bitsOf(b.left[i]) || bitsOf(a.right[i]) != bitsOf(b.right[i]))
            return static_cast<long>(i);
    }
    return a.frames() == b.frames() ? -1 : static_cast<long>(n);
}

double rms(const Stereo& audio, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double(audio.left[i]) * audio.left[i] + double(audio.right[i]) * audio.right[i];
    // The 2 averages over both channels: a constant 0.5 left with silence right gives about 0.354.
    return to > from ? std::sqrt(sum / (2.0 * static_cast<double>(to - from))) : 0.0;
}

intptr_t loadChunk(vhost::Instance& instance, std::vector<uint8_t>& chunk) {
    return instance.dispatch(effSetChunk, 0, static_cast<intptr_t>(chunk.size()), chunk.data());
}

std::vector<uint32_t> cellBits(vhost::Instance& instance) {
    std::vector<uint32_t> bits;
    for (int32_t i = 0; i < kParameterCount; ++i) bits.push_back(bitsOf(instance.getParameter(i)));
    return bits;
}

std::vector<uint8_t> programChunk(int32_t program) {
    auto instance = openInstance();
    if (!instance) return {};
    instance->dispatch(effSetProgram, 0, program);
    return testfx::chunkOf(*instance);
}

}  // namespace rely
