// The render tool's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace render {

struct Options {
    std::string plugin;  // the plug-in file; empty: our own, found beside the tool or installed
    std::string input;
    std::string output;
    std::optional<std::string> program;    // number or name; none keeps the plug-in's own
    std::vector<std::string> assignments;  // "id=value", applied after the program
    int blockSize = 512;
    double tailSeconds = -1.0;  // negative: the tail the plug-in reports
    int bits = 0;               // 16, 24, 32 (float); 0: the output format's default
    bool force = false;         // replace a read-only output
    bool quiet = false;         // no line saying what was written
    bool list = false;
    bool help = false;
    bool version = false;  // print the tool's version and stop
};

// Throws RenderError for an unknown option, a missing or bad option value, or missing files.
Options parseOptions(int argc, char** argv);

// A printf format: %s is the default plug-in's file name.
extern const char* const kUsage;

}  // namespace render
