#include "render_loop.h"

#include <algorithm>
#include <vector>

#include "progress_bar.h"

namespace render {

namespace {

// Planar buffers for the plug-in's pins; pointer arrays as processReplacing takes them.
struct Pins {
    Pins(int count, int frames) : data(static_cast<size_t>(count), std::vector<float>(frames)) {
        for (auto& channel : data) pointers.push_back(channel.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

// File frames to plug-in inputs: mono goes to every input, stereo to the first two (or is
// averaged for a one-input plug-in); further inputs stay silent.
void spread(const float* interleaved, int fileChannels, int64_t frames, Pins& inputs) {
    const size_t pins = inputs.data.size();
    for (size_t pin = 0; pin < pins; ++pin) {
        float* to = inputs.pointers[pin];
        for (int64_t f = 0; f < frames; ++f) {
            const float* frame = interleaved + f * fileChannels;
            if (fileChannels == 1)
                to[f] = frame[0];
            else if (pins == 1)
                to[f] = 0.5f * (frame[0] + frame[1]);
            else
                to[f] = pin < 2 ? frame[pin] : 0.0f;
        }
    }
}

void gather(const Pins& outputs, int64_t frames, std::vector<float>& interleaved) {
    const size_t channels = outputs.data.size();
    for (int64_t f = 0; f < frames; ++f)
        for (size_t c = 0; c < channels; ++c)
            interleaved[static_cast<size_t>(f) * channels + c] =
                outputs.data[c][static_cast<size_t>(f)];
}

}  // namespace

int64_t reportedTailFrames(LoadedPlugin& plugin, int sampleRate) {
    // A plug-in may answer for the rate it was switched on at, so it is asked at the file's rate
    // after a switch-on, as hosts ask; renderFile switches it on again.
    vhost::Instance& host = plugin.instance();
    host.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    host.dispatch(effMainsChanged, 0, 1);
    const intptr_t tail = host.dispatch(effGetTailSize);
    host.dispatch(effMainsChanged, 0, 0);
    // By the interface's convention 0 means "not reported" and 1 means "no tail".
    return tail > 1 ? tail : 0;
}

int64_t renderFile(LoadedPlugin& plugin, AudioReader& input, AudioWriter& output,
                   const RenderJob& job) {
    vhost::Instance& host = plugin.instance();
    const AEffect& effect = plugin.effect();
    const int block = job.blockSize;
    Pins inputs(effect.numInputs, block);
    Pins outputs(effect.numOutputs, block);
    std::vector<float> fileFrames(static_cast<size_t>(block) * input.channels());
    std::vector<float> outFrames(static_cast<size_t>(block) * effect.numOutputs);

    host.start(input.sampleRate(), block);
    host.dispatch(effStartProcess);
    const int64_t total = input.frames() + job.tailFrames;
    ProgressBar bar(total, job.progress ? int64_t{5} * input.sampleRate() : total + 1);
    int64_t done = 0;
    bool inputEnded = false;
    int64_t tailLeft = job.tailFrames;
    while (true) {
        int64_t frames = 0;
        if (!inputEnded) {
            frames = input.read(fileFrames.data(), block);
            inputEnded = frames < block;
            spread(fileFrames.data(), input.channels(), frames, inputs);
        }
        if (frames < block && tailLeft > 0) {
            // The block that ends the input is topped up with the tail's first silence.
            const int64_t silence = std::min<int64_t>(block - frames, tailLeft);
            for (float* pin : inputs.pointers)
                std::fill(pin + frames, pin + frames + silence, 0.0f);
            frames += silence;
            tailLeft -= silence;
        }
        if (frames == 0) break;
        host.processReplacing(inputs.pointers.data(), outputs.pointers.data(),
                              static_cast<int32_t>(frames));
        gather(outputs, frames, outFrames);
        output.write(outFrames.data(), frames);
        done += frames;
        bar.update(done);
    }
    host.dispatch(effStopProcess);
    host.dispatch(effMainsChanged, 0, 0);
    return done;
}

}  // namespace render
