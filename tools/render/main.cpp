// velmorax_render: runs an audio file through a VST 2.x effect as a host would.
#include <cstdio>
#include <exception>

#include "audio_file.h"
#include "listing.h"
#include "options.h"
#include "output_format.h"
#include "output_target.h"
#include "plugin_file.h"
#include "render_error.h"
#include "render_loop.h"
#include "settings.h"

int main(int argc, char** argv) {
    using namespace render;
    try {
        const Options options = parseOptions(argc, argv);
        if (options.help) {
            std::printf(kUsage, VELMORAX_PLUGIN_FILE);
            return 0;
        }
        if (options.version) {
            std::printf("velmorax_render %s\n", VELMORAX_VERSION);
            return 0;
        }
        // What the output name asks for is checked before anything is loaded or read.
        const OutputFormat format =
            options.list ? OutputFormat{} : outputFormatFor(options.output, options.bits);
        LoadedPlugin plugin(options.plugin.empty() ? findDefaultPlugin(VELMORAX_PLUGIN_FILE)
                                                   : options.plugin);
        if (options.list) {
            printListing(plugin, stdout);
            return 0;
        }
        // Settings are checked before the input is opened or anything is written.
        if (options.program) selectProgram(plugin, *options.program);
        setParameters(plugin, options.assignments);

        AudioReader input(options.input);
        if (input.frames() == 0)
            throw RenderError("\"" + options.input + "\" holds no audio frames: nothing to render");
        const std::string file = checkedOutputFile(options.output, options.input, options.force);
        RenderJob job;
        job.blockSize = options.blockSize;
        job.tailFrames = options.tailSeconds < 0
                             ? reportedTailFrames(plugin, input.sampleRate())
                             : static_cast<int64_t>(options.tailSeconds * input.sampleRate() + 0.5);
        // The length is known here, so a WAV or AIFF too long for its 32-bit sizes is settled
        // before the first byte.
        const int channels = plugin.effect().numOutputs;
        const OutputFormat written =
            formatForLength(format, options.output, input.frames() + job.tailFrames, channels);
        if (!input.shortfall().empty())
            std::fprintf(stderr,
                         "velmorax_render: warning: \"%s\" is cut short: %s; rendering the "
                         "%.2f s it holds\n",
                         options.input.c_str(), input.shortfall().c_str(),
                         static_cast<double>(input.frames()) / input.sampleRate());
        AudioWriter output(file, channels, input.sampleRate(), written);
        const int64_t frames = renderFile(plugin, input, output, job);
        output.commit();
        if (!options.quiet)
            std::printf("wrote \"%s\": %lld frames, %.2f s at %d Hz, %d channels (%s)\n",
                        options.output.c_str(), static_cast<long long>(frames),
                        static_cast<double>(frames) / input.sampleRate(), input.sampleRate(),
                        channels, written.description.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmorax_render: %s\n", e.what());
        return 1;
    }
}
