// The Turtle files of an LV2 bundle, written from the plug-ins' own parameter tables and programs
// at build time: the manifest, the plug-ins' description and their presets.
#pragma once

#include <string>
#include <vector>

#include "plugin.h"

namespace mpc {
namespace lv2 {

// One plug-in of the bundle, with an instance of it for its channels and parameters.
struct BundleEdition {
    const char* uri;
    const char* label;    // the short name pedalboard hosts show: at most 16 characters
    const char* comment;  // one paragraph: what it is, and when to pick it
    const Plugin* plugin;
};

struct BundleIdentity {
    const char* pluginClass;  // a class of the lv2 core vocabulary, such as "PitchPlugin"
    const char* binary;       // file names inside the bundle
    const char* description;  // every edition's description, in one file
    const char* presets;
    // The URI that the editions' shared state property (lv2_ports.h) and the presets hang off.
    const char* stateUri;
    std::vector<BundleEdition> editions;
};

std::string manifestText(const BundleIdentity& identity);
std::string descriptionText(const BundleIdentity& identity);
// One preset per program, for every edition: its port values and the chunk that selecting it
// leaves, so that applying it sounds as selecting the program does from the next reset on.
// Selects every program on plugin in turn.
std::string presetsText(Plugin& plugin, const BundleIdentity& identity);

// The URI of program index's preset.
std::string presetUri(const BundleIdentity& identity, int32_t index);

}  // namespace lv2
}  // namespace mpc
