// The block-processing frame around the engine's process slot, the same for every binding.
// Audio thread: allocates nothing, takes no lock, calls nothing of the system; the host is
// reached only through its services.
#include "fp_control.h"
#include "plugin.h"

namespace mpc {
namespace {

// Stable: equal offsets keep their arrival order. A queue that arrives sorted costs one
// comparison per event.
void sortByFrame(MidiEvent* events, int32_t count) {
    for (int32_t i = 1; i < count; ++i) {
        const MidiEvent moving = events[i];
        int32_t j = i;
        for (; j > 0 && events[j - 1].frameOffset > moving.frameOffset; --j)
            events[j] = events[j - 1];
        events[j] = moving;
    }
}

// Late events are played at the block's last frame rather than carried into the next block.
void clampToBlock(MidiEvent* events, int32_t count, int32_t numFrames) {
    for (int32_t i = 0; i < count; ++i)
        if (events[i].frameOffset >= numFrames) events[i].frameOffset = numFrames - 1;
}

bool isInputChannel(float* const* inputs, int32_t numInputs, const float* buffer) {
    if (inputs == nullptr) return false;
    for (int32_t c = 0; c < numInputs; ++c)
        if (inputs[c] == buffer) return true;
    return false;
}

// A channel processed in place holds the input the engine is about to read: it is not cleared.
void clearOutputs(float* const* inputs, int32_t numInputs, float* const* outputs,
                  int32_t numOutputs, int32_t numFrames) {
    for (int32_t c = 0; c < numOutputs; ++c) {
        float* buffer = outputs[c];
        if (buffer == nullptr || isInputChannel(inputs, numInputs, buffer)) continue;
        for (int32_t i = 0; i < numFrames; ++i) buffer[i] = 0.0f;
    }
}

// Each distinct buffer is scaled once: a host that passes one buffer for two output channels
// must hear the same level as with separate buffers.
void scaleOutputs(float* const* outputs, int32_t numOutputs, int32_t numFrames, float scale) {
    for (int32_t c = 0; c < numOutputs; ++c) {
        float* buffer = outputs[c];
        if (buffer == nullptr || isInputChannel(outputs, c, buffer)) continue;
        for (int32_t i = 0; i < numFrames; ++i) buffer[i] *= scale;
    }
}

}  // namespace

void Plugin::processBlock(float** inputs, float** outputs, int32_t numFrames) {
    const FlushToZeroScope flushDenormals;

    // The rate is read after the claim, which sees every setting stored before the flag was
    // cleared; a rate the host sets after it prepares the next block.
    const bool mustPrepare = claimPrepare();
    const double sampleRate = hostSampleRate();
    if (mustPrepare) {
        const int32_t blockSize = maxBlockSize();
        runPrepare(sampleRate, blockSize > 0 ? blockSize : numFrames);
    }
    // Taken with acquire so the cells a program, chunk or bulk set stored are seen by reset. Looked
    // at first: on most blocks nothing is pending, and the exchange is a locked instruction.
    if (resetPending.load(std::memory_order_acquire) &&
        resetPending.exchange(false, std::memory_order_acq_rel))
        reset();
    noteBlockLength(numFrames);

    ProcessContext context;
    context.inputs = inputs;
    context.outputs = outputs;
    context.numInputs = numInputs_;
    context.numOutputs = numOutputs_;
    context.numFrames = numFrames;
    sortByFrame(inputEvents_, inputEventCount_);
    clampToBlock(inputEvents_, inputEventCount_, numFrames);
    context.events = inputEvents_;
    context.numEvents = inputEventCount_;
    context.sampleRate = sampleRate;
    host_->readTransport(context);

    if (outputs != nullptr) clearOutputs(inputs, numInputs_, outputs, numOutputs_, numFrames);
    outputEventCount_ = 0;
    process(context);
    const float scale = outputScale();
    if (scale != 1.0f && outputs != nullptr) scaleOutputs(outputs, numOutputs_, numFrames, scale);
    inputEventCount_ = 0;

    // Events nobody takes stay queued until the next block empties the queue.
    if (outputEventCount_ > 0 && sendsMidi_ && host_->sendMidi(outputEvents_, outputEventCount_))
        outputEventCount_ = 0;
}

}  // namespace mpc
