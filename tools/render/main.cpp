// velmorax_render: runs an audio file through a VST 2.x effect as a host would.
#include <cstdio>
#include <exception>

#include "audio_file.h"
#include "listing.h"
#include "options.h"
#include "render_error.h"
#include "render_loop.h"
#include "settings.h"

int main(int argc, char** argv) {
    using namespace render;
    try {
        const Options options = parseOptions(argc, argv, VELMORAX_DEFAULT_PLUGIN);
        if (options.help) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        LoadedPlugin plugin(options.plugin);
        if (options.list) {
            printListing(plugin, stdout);
            return 0;
        }
        // Settings are checked before the input is opened or anything is written.
        if (!options.program.empty()) selectProgram(plugin, options.program);
        for (const std::string& assignment : options.assignments) setParameter(plugin, assignment);

        AudioReader input(options.input);
        RenderJob job;
        job.blockSize = options.blockSize;
        job.tailFrames = options.tailSeconds < 0
                             ? reportedTailFrames(plugin)
                             : static_cast<int64_t>(options.tailSeconds * input.sampleRate() + 0.5);
        AudioWriter output(options.output, plugin.effect().numOutputs, input.sampleRate(),
                           options.format);
        renderFile(plugin, input, output, job);
        output.commit();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmorax_render: %s\n", e.what());
        return 1;
    }
}
