// Which plug-in file to load, and whether it can load in this process at all: found beside the
// tool or in the usual VST folders, and checked for the processor it was built for.
#pragma once

#include <string>

namespace render {

// The first fileName beside this executable, in ~/.vst, /usr/local/lib/vst, /usr/lib/vst or a
// folder of VST_PATH. Throws RenderError saying where it looked.
std::string findDefaultPlugin(const std::string& fileName);

// Throws RenderError when path is missing, unreadable, not a shared library or built for
// another processor than this tool, so that the user reads that instead of the loader's words.
void checkPluginFile(const std::string& path);

// The path to give the loader: a bare file name means the current folder, as it does for every
// other file the tool takes, not the library search path.
std::string loadablePath(const std::string& path);

}  // namespace render
