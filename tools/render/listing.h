// --list: the plug-in's parameters and programs, as the plug-in itself reports them.
#pragma once

#include <cstdio>

#include "plugin_model.h"

namespace render {

void printListing(LoadedPlugin& plugin, std::FILE* out);

}  // namespace render
