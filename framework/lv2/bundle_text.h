// The Turtle files of an LV2 bundle, written from the plug-in's own parameter table and programs
// at build time: the manifest, the plug-in's description and its presets.
#pragma once

#include <string>

#include "plugin.h"

namespace mpc {
namespace lv2 {

struct BundleIdentity {
    const char* uri;
    const char* pluginClass;  // a class of the lv2 core vocabulary, such as "PitchPlugin"
    const char* binary;       // file names inside the bundle
    const char* description;
    const char* presets;
};

std::string manifestText(const Plugin& plugin, const BundleIdentity& identity);
std::string descriptionText(const Plugin& plugin, const BundleIdentity& identity);
// One preset per program, carrying its port values and the chunk that selecting it leaves, so
// that applying it sounds as selecting the program does from the next reset on. Selects every
// program on plugin in turn.
std::string presetsText(Plugin& plugin, const BundleIdentity& identity);

// The URI of program index's preset.
std::string presetUri(const BundleIdentity& identity, int32_t index);

}  // namespace lv2
}  // namespace mpc
