// velmorax_lv2_ttl BUNDLE_DIR
//
// Writes the Turtle files of the LV2 bundle (manifest, description, presets) into BUNDLE_DIR from
// Velmorax's own parameter table and programs. Run at build time, under the target's emulator in
// a cross build, so each bundle's presets hold the chunks its own binary computes.
#include <cstdio>
#include <string>

#include "bundle_text.h"
#include "velmorax_lv2.h"
#include "velmorax_mono.h"

namespace {

// What hosts show under the plug-in's name, one paragraph per edition.
constexpr const char* kStereoComment =
    "An octaver: four pitch-shifted voices (two octaves down, an octave or a fourth down, an "
    "octave or a fifth up, two octaves up), each at its own level, layered under and over the dry "
    "signal, then low-passed, gated by the input's envelope and soft-clipped. It follows one note "
    "at a time best: bass, lead, monophonic synth. This edition takes two inputs and plays the "
    "voices from their mean, so a track that feeds only the first input hears them 6 dB quieter: "
    "on a mono track, use Velmorax Mono.";
constexpr const char* kMonoComment =
    "Velmorax for a mono track, such as a bass or guitar: one input and one output. An octaver: "
    "four pitch-shifted voices (two octaves down, an octave or a fourth down, an octave or a fifth "
    "up, two octaves up), each at its own level, layered under and over the dry signal, then "
    "low-passed, gated by the input's envelope and soft-clipped. The same controls, presets and "
    "state as the stereo Velmorax, which sounds the same on its left output when both its inputs "
    "carry the signal.";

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
    Velmorax stereo;
    const VelmoraxMono mono;
    const mpc::lv2::BundleIdentity identity{
        kVelmoraxLv2Class,
        kVelmoraxLv2Binary,
        kVelmoraxLv2Description,
        kVelmoraxLv2Presets,
        kVelmoraxUri,
        {{kVelmoraxUri, "Velmorax", kStereoComment, &stereo},
         {kVelmoraxMonoUri, "Velmorax Mono", kMonoComment, &mono}}};
    const std::string dir = argv[1];
    const bool ok =
        writeFile(dir + "/manifest.ttl", mpc::lv2::manifestText(identity)) &&
        writeFile(dir + "/" + identity.description, mpc::lv2::descriptionText(identity)) &&
        writeFile(dir + "/" + identity.presets, mpc::lv2::presetsText(stereo, identity));
    if (!ok) {
        std::fprintf(stderr, "velmorax_lv2_ttl: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
