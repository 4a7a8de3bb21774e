// Runs an audio file through a plug-in block by block, as a host's audio thread does.
#pragma once

#include <cstdint>

#include "audio_file.h"
#include "plugin_model.h"

namespace render {

struct RenderJob {
    int blockSize = 512;
    int64_t tailFrames = 0;  // silence fed after the input, so the voices ring out
    bool progress = true;
};

// Switches the plug-in on at the file's rate, processes input and tail into output, switches
// it off again. The output gets the plug-in's output channels. Returns the frames written.
int64_t renderFile(LoadedPlugin& plugin, AudioReader& input, AudioWriter& output,
                   const RenderJob& job);

// The tail the plug-in asks for in frames at this rate; 0 when it gives none.
int64_t reportedTailFrames(LoadedPlugin& plugin, int sampleRate);

}  // namespace render
