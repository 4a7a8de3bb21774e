#include "options.h"

#include <cmath>

#include "number_text.h"
#include "render_error.h"

namespace render {

const char* const kUsage =
    "usage: velmorax_render [options] INPUT OUTPUT [id=value ...]\n"
    "       velmorax_render [--plugin PATH] --list\n"
    "\n"
    "Runs INPUT (WAV, AIFF, FLAC, ...; mono or stereo) through a VST 2.x effect into OUTPUT (WAV).\n"
    "\n"
    "  id=value           set a parameter by id with a plain value: sub1=70 mode=Tight filter=900\n"
    "  -p, --program P    select a factory program by number or name before the parameters\n"
    "  -b, --block-size N frames per processing call (1 to 65536, default 512)\n"
    "  -t, --tail S       seconds of silence after the input (default: the plug-in's tail)\n"
    "      --pcm24        write 24-bit integer samples (default: 32-bit float)\n"
    "      --plugin PATH  another Linux VST 2.x effect (default: the Velmorax desktop build)\n"
    "  -l, --list         print the plug-in's parameters and programs\n"
    "  -h, --help         this text\n";

namespace {

double numberOption(const std::string& option, const std::string& text, double low, double high) {
    double value = 0.0;
    if (!parseWholeNumber(text, value))
        throw RenderError(option + " needs a number, not \"" + text + "\"");
    if (value < low || value > high)
        throw RenderError(option + " " + text + " is out of range " + shortestText(float(low)) +
                          " to " + shortestText(float(high)));
    return value;
}

}  // namespace

Options parseOptions(int argc, char** argv, const std::string& defaultPlugin) {
    Options o;
    o.plugin = defaultPlugin;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw RenderError(arg + " needs a value");
            return argv[++i];
        };
        if (optionsEnded || arg == "-" || arg[0] != '-') {
            // A word with "=" is a parameter; "--" lets a file name hold one.
            if (!optionsEnded && arg.find('=') != std::string::npos) o.assignments.push_back(arg);
            else files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-p" || arg == "--program") {
            o.program = value();
        } else if (arg == "-b" || arg == "--block-size") {
            const double frames = numberOption(arg, value(), 1, 65536);
            if (frames != std::floor(frames))
                throw RenderError(arg + " needs a whole number, not \"" + argv[i] + "\"");
            o.blockSize = static_cast<int>(frames);
        } else if (arg == "-t" || arg == "--tail") {
            o.tailSeconds = numberOption(arg, value(), 0, 3600);
        } else if (arg == "--pcm24") {
            o.format = SampleFormat::Pcm24;
        } else if (arg == "--plugin") {
            o.plugin = value();
        } else if (arg == "-l" || arg == "--list") {
            o.list = true;
        } else if (arg == "-h" || arg == "--help") {
            o.help = true;
        } else {
            throw RenderError("unknown option " + arg + " (see --help)");
        }
    }
    if (o.help) return o;
    if (o.list) {
        if (!files.empty() || !o.assignments.empty() || !o.program.empty())
            throw RenderError("--list takes no files, program or parameters");
        return o;
    }
    if (files.size() != 2)
        throw RenderError(files.size() < 2 ? "an INPUT and an OUTPUT file are needed (see --help)"
                                           : "more than two files given: " + files[2]);
    o.input = files[0];
    o.output = files[1];
    return o;
}

}  // namespace render
