// The render tool's command line.
#pragma once

#include <string>
#include <vector>

#include "audio_file.h"

namespace render {

struct Options {
    std::string plugin;  // the plug-in file; our desktop build unless --plugin names another
    std::string input;
    std::string output;
    std::string program;                   // number or name; empty keeps the plug-in's own
    std::vector<std::string> assignments;  // "id=value", applied after the program
    int blockSize = 512;
    double tailSeconds = -1.0;  // negative: the tail the plug-in reports
    SampleFormat format = SampleFormat::Float32;
    bool list = false;
    bool help = false;
};

// Throws RenderError for an unknown option, a missing or bad option value, or missing files.
Options parseOptions(int argc, char** argv, const std::string& defaultPlugin);

extern const char* const kUsage;

}  // namespace render
