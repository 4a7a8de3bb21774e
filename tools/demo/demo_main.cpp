// velmorax_demo PLUGIN OUT_DIR: renders the demo phrase through every factory program of the
// plug-in into OUT_DIR/NN-name.wav, writes OUT_DIR/index.md, and prints one line per picture
// to draw ("stem<TAB>title<TAB>settings") for make_demo.sh, which draws them with sox.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "audio_file.h"
#include "output_format.h"
#include "phrase.h"
#include "render_error.h"
#include "render_loop.h"
#include "settings.h"

namespace {

using render::RenderError;

// Seconds of silence after the phrase, so the last chord's voices can end.
constexpr double kTailSeconds = 0.5;

// "Classic 3 Oct" -> "classic-3-oct"
std::string slug(const std::string& name) {
    // Each run of characters that are neither letters nor digits becomes one hyphen, and none is
    // written at the start: "A / B!" goes through "a-b-" and ends as "a-b". A name with no letter
    // or digit gives an empty string. The casts to unsigned char are needed because isalnum and
    // tolower are undefined for negative char values.
    std::string out;
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out;
}

// Pads 7 to "07", so files sort in program order; from 100 on the number simply takes three
// digits.
std::string twoDigits(size_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Creates the last path component only, so parents must come first. A path that already exists is
// accepted, which lets the demo run again into the same OUT_DIR.
void makeDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        throw RenderError("cannot create " + path + ": " + std::strerror(errno));
}

void writePhrase(const std::string& path) {
    const std::vector<float> phrase = demo::makePhrase();
    render::AudioWriter writer(path, 1, demo::kPhraseRate, render::outputFormatFor(path, 32));
    writer.write(phrase.data(), static_cast<int64_t>(phrase.size()));
    writer.commit();
}

// The program number is passed on as decimal text, counted from 0. The output takes its channel
// count from the plug-in and its sample rate from the phrase file.
void renderProgram(const std::string& pluginPath, size_t number, const std::string& phrasePath,
                   const std::string& outPath) {
    render::LoadedPlugin plugin(pluginPath);  // a fresh instance: no state from the last program
    render::selectProgram(plugin, std::to_string(number));
    render::AudioReader input(phrasePath);
    render::AudioWriter output(outPath, plugin.effect().numOutputs, input.sampleRate(),
                               render::outputFormatFor(outPath, 32));
    render::RenderJob job;
    // Seconds to whole frames, rounded down: at 44100 Hz, 0.5 s gives 22050.
    job.tailFrames = static_cast<int64_t>(kTailSeconds * input.sampleRate());
    job.progress = false;
    render::renderFile(plugin, input, output, job);
    output.commit();
}

// The levels and the filter are shown for every program, so each picture can be read on its
// own; any other parameter only where the program moves it from its default.
bool alwaysShown(const std::string& id) {
    static const char* const ids[] = {"dry", "sub2", "sub1", "up1", "up2", "filter"};
    // The comparison is by content, since id is a std::string.
    for (const char* shown : ids)
        if (id == shown) return true;
    return false;
}

// "-2 Oct (sub2) 75 %", in parameter order.
std::vector<std::string> settingTexts(const render::PluginModel& model,
                                      const render::ProgramInfo& program) {
    std::vector<std::string> texts;
    // Values and parameters are paired by index, stopping at the end of the shorter list.
    for (size_t i = 0; i < program.values.size() && i < model.params.size(); ++i) {
        const render::ParamInfo& param = model.params[i];
        const double value = program.values[i];
        // Compared exactly, without a tolerance: the slightest departure from the default lists
        // the parameter.
        if (value == param.defaultValue && !alwaysShown(param.id)) continue;
        texts.push_back(param.name + " (" + param.id + ") " + render::plainText(param, value) +
                        (param.unit.empty() ? "" : " " + param.unit));
    }
    return texts;
}

std::string joined(const std::vector<std::string>& texts, const char* separator) {
    std::string out;
    // The separator goes in front of every text but the first, so one text stands alone and an
    // empty list gives an empty string.
    for (const std::string& t : texts) out += (out.empty() ? "" : separator) + t;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc != 3) throw RenderError("usage: velmorax_demo PLUGIN OUT_DIR");
        const std::string pluginPath = argv[1];
        const std::string dir = argv[2];
        makeDirectory(dir);
        // Must follow the line above, as mkdir makes one level at a time.
        makeDirectory(dir + "/input");
        const std::string phrasePath = dir + "/input/phrase.wav";
        // Has to be on disk before the loop below, because renderProgram opens it anew for each
        // program.
        writePhrase(phrasePath);

        // This instance only describes the programs; the renders load their own. It stays in scope
        // as long as model is used.
        const render::LoadedPlugin described(pluginPath);
        const render::PluginModel& model = described.model();
        if (model.programs.empty()) throw RenderError(pluginPath + " has no factory programs");

        // The page is gathered in memory and written after the last render, so an exception on the
        // way leaves index.md untouched. Its links are relative to OUT_DIR, unlike the stems
        // printed for the pictures, which include it.
        std::string index = "# " + model.name + ": the factory programs\n\n" +
                            "A phrase made by the demo itself (a plucked bass line from A2, then "
                            "the chords Am, F, G, Am around middle C) rendered through each "
                            "program. Pictures: spectrograms over the length of the phrase, on a "
                            "logarithmic frequency axis from 20 Hz to 10 kHz marked at every A, so "
                            "that each octave takes the same height. Each program lists its levels "
                            "and filter, and any other "
                            "parameter it moves from its default.\n\n" +
                            "## The dry phrase\n\n![The dry phrase](input/phrase.png)\n\n" +
                            "[input/phrase.wav](input/phrase.wav)\n";
        std::printf("%s/input/phrase\tThe dry phrase\tinput to every program\n", dir.c_str());
        for (size_t i = 0; i < model.programs.size(); ++i) {
            const render::ProgramInfo& program = model.programs[i];
            // The number keeps stems distinct even when two programs share a name: index 3 with
            // "Classic 3 Oct" gives "03-classic-3-oct".
            const std::string stem = twoDigits(i) + "-" + slug(program.name);
            renderProgram(pluginPath, i, phrasePath, dir + "/" + stem + ".wav");
            const std::vector<std::string> settings = settingTexts(model, program);
            const std::string title = twoDigits(i) + " " + program.name;
            index += "\n## " + title + "\n\n" + joined(settings, ", ") + "." + "\n\n![" + title +
                     "](" + stem + ".png)\n\n[" + stem + ".wav](" + stem + ".wav)\n";
            // Printed once the render has returned, so a program that throws gets no picture line.
            std::printf("%s/%s\t%s\t%s\n", dir.c_str(), stem.c_str(), title.c_str(),
                        joined(settings, ", ").c_str());
        }
        std::FILE* file = std::fopen((dir + "/index.md").c_str(), "w");
        // fclose is checked too, because buffered text may reach the disk only then and a full
        // disk would show up there.
        if (file == nullptr || std::fputs(index.c_str(), file) < 0 || std::fclose(file) != 0)
            throw RenderError("cannot write " + dir + "/index.md");
        return 0;
    } catch (const std::exception& e) {
        // Goes to stderr, since stdout carries the list of pictures.
        std::fprintf(stderr, "velmorax_demo: %s\n", e.what());
        return 1;
    }
}
