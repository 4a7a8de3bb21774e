/*
 * Turns the command line into an Options value in one pass from left to right, and holds the help
 * text. Words that are not options are sorted into parameter assignments and file names as they
 * come; an option's value is split off or fetched first, then checked and stored. Checks that need
 * the whole line, such as the file count, wait until the loop is over. A complaint leaves as a
 * RenderError, so the caller gets a finished Options or none.
 */
#include "options.h"

#include <sys/stat.h>

#include <cmath>

#include "number_text.h"
#include "render_error.h"

namespace render {

// The ranges and defaults quoted here are plain text, kept in step by hand with the bounds in
// parseOptions and the initial values in Options. A literal percent sign added here must be
// doubled, since the text is a printf format.
const char* const kUsage =
    "usage: velmorax_render [options] INPUT OUTPUT [id=value ...]\n"
    "       velmorax_render [--plugin PATH] --list\n"
    "\n"
    "Runs INPUT (WAV, AIFF, FLAC, OGG, ...; mono or stereo; at its own sample rate) through a\n"
    "VST 2.x effect into OUTPUT, whose extension names its format: .wav, .w64, .aiff, .flac or\n"
    ".ogg (OGG Vorbis).\n"
    "\n"
    "  id=value            set a parameter by id with a plain value: sub1=70 mode=Tight "
    "filter=900\n"
    "  -p, --program P     select a factory program by number or name before the parameters\n"
    "  -b, --block-size N  frames per processing call (1 to 65536, default 512)\n"
    "  -t, --tail S        seconds of silence after the input, 0 to 3600 (default: the\n"
    "                      plug-in's tail)\n"
    "      --bits N        16 or 24 (integer) or 32 (float) bits per sample; default 32 float,\n"
    "                      24 for FLAC (which holds no float); OGG Vorbis takes none\n"
    "      --pcm24         the same as --bits 24\n"
    "  -f, --force         replace OUTPUT even when it is read-only\n"
    "  -q, --quiet         no line saying what was written\n"
    "      --plugin PATH   the Linux VST 2.x effect to run (default: %s beside\n"
    "                      this tool, else in ~/.vst, /usr/local/lib/vst, /usr/lib/vst, "
    "$VST_PATH);\n"
    "                      without a descriptor, its values are its own texts or 0 to 1\n"
    "  -l, --list          print the plug-in's parameters and programs\n"
    "  -h, --help          this text\n"
    "      --version       this tool's version, one line\n"
    "Options take their value as the next word, or as --tail=2 and -t2.\n"
    "\n"
    "OUTPUT is written to a temporary file beside it and renamed when complete. An existing\n"
    "OUTPUT is replaced and keeps its permissions; a read-only one only with --force; a\n"
    "symbolic link stays a link and the file it points to is replaced. A .wav of 4 GiB and more\n"
    "is written as RF64. Refused with one line and exit status 1, before anything is written:\n"
    "OUTPUT being INPUT (by any name or link), an existing OUTPUT that is not a regular file\n"
    "(a device, FIFO, socket or directory, also behind a link), an extension of no format\n"
    "above, an .aiff of 4 GiB and more, an INPUT without audio frames, a parameter given twice.\n"
    "An INPUT shorter than its header says is rendered as far as it goes, with a warning.\n";

namespace {

// Both bounds are allowed values: a tail of 0 or 3600 passes. The option's name is passed in only
// for the messages.
double numberOption(const std::string& option, const std::string& text, double low, double high) {
    double value = 0.0;
    if (!parseWholeNumber(text, value))
        throw RenderError(option + " needs a number, not \"" + text + "\"");
    if (value < low || value > high)
        throw RenderError(option + " " + text + " is out of range " + shortestText(float(low)) +
                          " to " + shortestText(float(high)));
    return value;
}

// The range check comes first, so the cast to int cannot overflow as long as the bounds fit an
// int. For a block size, 512.5 is in range and is refused here because its floor is 512.
int wholeOption(const std::string& option, const std::string& text, double low, double high) {
    const double value = numberOption(option, text, low, high);
    if (value != std::floor(value))
        throw RenderError(option + " needs a whole number, not \"" + text + "\"");
    return static_cast<int>(value);
}

// stat follows links, so a dangling link counts as missing, as does a path that cannot be looked
// up for another reason.
bool exists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

// The options that take a value, by short and long name.
bool takesValue(const std::string& name) {
    // An option that needs a value must be listed here as well as in the chain in parseOptions;
    // otherwise its value stays empty and an attached one is refused.
    for (const char* option :
         {"-p", "--program", "-b", "--block-size", "-t", "--tail", "--bits", "--plugin"})
        if (name == option) return true;
    return false;
}

}  // namespace

Options parseOptions(int argc, char** argv) {
    Options o;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" and an empty word both land among the file names; for the empty one, arg[0]
        // is the terminating null. After "--" every word is a file name, so parameters have to
        // come before it.
        if (optionsEnded || arg == "-" || arg[0] != '-') {
            // A word with "=" is a parameter; "--" lets a file name hold one.
            if (!optionsEnded && arg.find('=') != std::string::npos)
                o.assignments.push_back(arg);
            else
                files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "--tail=2" and "-t2" carry their value; otherwise it is the next word.
        std::optional<std::string> attached;
        // The split is at the first "=", so --plugin=/a=b keeps "/a=b" as its value. The value is
        // copied before arg is cut down to the bare name that the comparisons below expect.
        if (arg.compare(0, 2, "--") == 0 && arg.find('=') != std::string::npos) {
            attached = arg.substr(arg.find('=') + 1);
            arg.resize(arg.find('='));
        } else if (arg.size() > 2 && arg[1] != '-' && takesValue(arg.substr(0, 2))) {
            // Only short options that take a value are split: -t2 becomes -t and 2, while -qf
            // stays whole and ends as an unknown option.
            attached = arg.substr(2);
            arg.resize(2);
        }
        std::string value;
        if (takesValue(arg)) {
            if (!attached && i + 1 >= argc) throw RenderError(arg + " needs a value");
            // The next word is taken whatever it looks like, and ++i keeps the loop from reading
            // it again. So "-t -5" reaches the range check as -5 instead of being read as an
            // option.
            value = attached ? *attached : argv[++i];
            if (value.empty()) throw RenderError(arg + " needs a value, not \"\"");
        } else if (attached) {
            throw RenderError(arg + " takes no value");
        }

        if (arg == "-p" || arg == "--program")
            o.program = value;
        else if (arg == "-b" || arg == "--block-size")
            o.blockSize = wholeOption(arg, value, 1, 65536);
        else if (arg == "-t" || arg == "--tail")
            o.tailSeconds = numberOption(arg, value, 0, 3600);
        else if (arg == "--bits") {
            o.bits = wholeOption(arg, value, 16, 32);
            // The range alone would let 20 through. Whether the output format can hold the width
            // is decided later, in outputFormatFor.
            if (o.bits != 16 && o.bits != 24 && o.bits != 32)
                throw RenderError("--bits takes 16, 24 or 32, not " + value);
        } else if (arg == "--pcm24")
            o.bits = 24;
        else if (arg == "--plugin")
            o.plugin = value;
        else if (arg == "-f" || arg == "--force")
            o.force = true;
        else if (arg == "-q" || arg == "--quiet")
            o.quiet = true;
        else if (arg == "-l" || arg == "--list")
            o.list = true;
        else if (arg == "-h" || arg == "--help")
            o.help = true;
        else if (arg == "--version")
            o.version = true;
        else
            throw RenderError("unknown option " + arg + " (see --help)");
    }
    // Help and version win over --list and need no files, but a bad option anywhere on the line
    // has already thrown by now.
    if (o.help || o.version) return o;
    if (o.list) {
        if (!files.empty() || !o.assignments.empty() || o.program)
            throw RenderError("--list takes no files, program or parameters");
        return o;
    }
    // Assignments are not counted, so "in.wav sub1=70 out.wav" still has its two files.
    if (files.size() < 2) throw RenderError("an INPUT and an OUTPUT file are needed (see --help)");
    if (files.size() > 2) {
        // A word after the two files is most likely a setting with its "=" forgotten.
        if (!exists(files[2]))
            throw RenderError("\"" + files[2] + "\" after INPUT and OUTPUT: expected id=value");
        throw RenderError("more than two files given: " + files[2]);
    }
    o.input = files[0];
    o.output = files[1];
    return o;
}

}  // namespace render
