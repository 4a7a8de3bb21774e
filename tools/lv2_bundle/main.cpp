// velmorax_lv2_ttl BUNDLE_DIR
//
// Writes the Turtle files of the LV2 bundle (manifest, description, presets) into BUNDLE_DIR from
// Velmorax's own parameter table and programs. Run at build time, under the target's emulator in
// a cross build, so each bundle's presets hold the chunks its own binary computes.
#include <cstdio>
#include <string>

#include "bundle_text.h"
#include "velmorax.h"
#include "velmorax_lv2.h"

namespace {

bool writeFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmorax_lv2_ttl BUNDLE_DIR\n");
        return 2;
    }
    const mpc::lv2::BundleIdentity identity{kVelmoraxUri, kVelmoraxLv2Class, kVelmoraxLv2Binary,
                                            kVelmoraxLv2Description, kVelmoraxLv2Presets};
    Velmorax plugin;
    const std::string dir = argv[1];
    const bool ok =
        writeFile(dir + "/manifest.ttl", mpc::lv2::manifestText(plugin, identity)) &&
        writeFile(dir + "/" + identity.description, mpc::lv2::descriptionText(plugin, identity)) &&
        writeFile(dir + "/" + identity.presets, mpc::lv2::presetsText(plugin, identity));
    if (!ok) {
        std::fprintf(stderr, "velmorax_lv2_ttl: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
