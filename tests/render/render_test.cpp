// The render tool from the outside: its command line, the files it writes and the ones it
// refuses, run as a user runs it.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Audio {
    SF_INFO info{};
    std::vector<float> samples;  // interleaved
    float at(sf_count_t frame, int channel) const {
        return samples[static_cast<size_t>(frame * info.channels + channel)];
    }
};

void writeAudio(const fs::path& path, int format, int channels, int rate, sf_count_t frames,
                const std::function<float(sf_count_t, int)>& sample) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> data;
    for (sf_count_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) data.push_back(sample(f, c));
    sf_writef_float(file, data.data(), frames);
    sf_close(file);
}

Audio readAudio(const fs::path& path) {
    Audio audio;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &audio.info);
    if (file == nullptr) return audio;
    audio.samples.resize(static_cast<size_t>(audio.info.frames * audio.info.channels));
    sf_readf_float(file, audio.samples.data(), audio.info.frames);
    sf_close(file);
    return audio;
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ToolRun {
    int status;
    std::string output;  // standard output and standard error together
};

std::string shellQuoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

ToolRun runTool(const std::vector<std::string>& args) {
    std::string command = shellQuoted(RENDER_TOOL_PATH);
    for (const std::string& a : args) command += " " + shellQuoted(a);
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

class RenderTool : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/render_test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        writeAudio(mono, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 1000,
                   [](sf_count_t f, int) { return 0.5f * std::sin(0.05f * f); });
    }
    void TearDown() override { fs::remove_all(dir); }

    // Files in the directory other than the ones a test made: a leftover temporary file shows.
    std::vector<std::string> strayFiles(const std::vector<fs::path>& expected) const {
        std::vector<std::string> stray;
        for (const auto& entry : fs::directory_iterator(dir)) {
            bool known = false;
            for (const fs::path& e : expected) known = known || entry.path() == e;
            if (!known) stray.push_back(entry.path().filename());
        }
        return stray;
    }

    fs::path dir;
    fs::path mono = dir / "mono.wav";
    fs::path out = dir / "out.wav";
};

// ---------------------------------------------------------------------------------------------
// Refusals: one line on standard error, a non-zero exit, and an earlier output file untouched.

struct Refusal {
    const char* why;
    std::vector<std::string> args;  // "{in}", "{out}", "{dir}", "{fixture}"... are replaced
    const char* message;            // part of the one-line error
};

const Refusal kRefusals[] = {
    {"missing input", {"{dir}/absent.wav", "{out}"}, "cannot read \"{dir}/absent.wav\": No such file"},
    {"a directory as input", {"{dir}/sub", "{out}"}, "it is a directory"},
    {"a text file as input", {"{dir}/text.wav", "{out}"}, "is not an audio file we can read"},
    {"three channels", {"{dir}/three.wav", "{out}"}, "has 3 channels: only mono and stereo"},
    {"output into a missing directory", {"{in}", "{dir}/none/out.wav"}, "cannot write"},
    {"program number past the end", {"-p", "17", "{in}", "{out}"}, "program 17 does not exist: the plug-in has programs 0 to 16"},
    {"unknown program name", {"-p", "Mega Sub", "{in}", "{out}"}, "unknown program \"Mega Sub\""},
    {"unknown parameter id", {"{in}", "{out}", "sub3=10"}, "unknown parameter id \"sub3\""},
    {"no id before =", {"{in}", "{out}", "=10"}, "is not of the form id=value"},
    {"above the range", {"{in}", "{out}", "filter=20000"}, "filter=20000: out of range 150 to 12000 Hz"},
    {"below the range", {"{in}", "{out}", "out=-30"}, "out=-30: out of range -24 to 12 dB"},
    {"not a number", {"{in}", "{out}", "sub1=lots"}, "sub1=lots: not a number"},
    {"a unit after the number", {"{in}", "{out}", "filter=900Hz"}, "filter=900Hz: not a number"},
    {"not a number: nan", {"{in}", "{out}", "dry=nan"}, "dry=nan: not a number"},
    {"choice label not offered", {"{in}", "{out}", "mode=Loose"}, "mode=Loose: not one of Smooth, Tight"},
    {"choice index past the end", {"{in}", "{out}", "up1int=2"}, "not one of Octave, Fifth"},
    {"switch with a number word", {"{in}", "{out}", "freeze=2"}, "expected on or off"},
    {"plug-in file missing", {"--plugin", "{dir}/none.so", "{in}", "{out}"}, "cannot load plug-in"},
    {"plug-in file not a library", {"--plugin", "{dir}/text.wav", "{in}", "{out}"}, "cannot load plug-in"},
    {"library without the entry point", {"--plugin", "{no_entry}", "{in}", "{out}"}, "no VSTPluginMain: not a VST 2.x plug-in"},
    {"an instrument: no audio inputs", {"--plugin", "{instrument}", "{in}", "{out}"}, "has 0 inputs and 2 outputs: not an audio effect"},
    {"without descriptor: value beyond 0..1", {"--plugin", "{fixture}", "{in}", "{out}", "gain=2"}, "the plug-in does not accept this value (without a descriptor, give 0 to 1)"},
    {"without descriptor: unknown name", {"--plugin", "{fixture}", "{in}", "{out}", "volume=1"}, "unknown parameter id \"volume\""},
    {"block size 0", {"-b", "0", "{in}", "{out}"}, "-b 0 is out of range 1 to 65536"},
    {"block size with a fraction", {"--block-size", "1.5", "{in}", "{out}"}, "--block-size needs a whole number"},
    {"negative tail", {"-t", "-1", "{in}", "{out}"}, "-t -1 is out of range 0 to 3600"},
    {"tail not a number", {"--tail", "long", "{in}", "{out}"}, "--tail needs a number, not \"long\""},
    {"option without its value", {"{in}", "{out}", "-p"}, "-p needs a value"},
    {"unknown option", {"--gain", "3", "{in}", "{out}"}, "unknown option --gain"},
    {"output file missing", {"{in}"}, "an INPUT and an OUTPUT file are needed"},
    {"a third file", {"{in}", "{out}", "{dir}/more.wav"}, "more than two files given"},
    {"--list with files", {"--list", "{in}"}, "--list takes no files"},
};

std::string expand(std::string text, const fs::path& dir, const fs::path& in, const fs::path& out) {
    const std::pair<std::string, std::string> names[] = {
        {"{dir}", dir.string()},           {"{in}", in.string()},
        {"{out}", out.string()},           {"{fixture}", FIXTURE_EFFECT_PATH},
        {"{instrument}", FIXTURE_INSTRUMENT_PATH}, {"{no_entry}", FIXTURE_NO_ENTRY_PATH}};
    for (const auto& [name, value] : names)
        for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
    return text;
}

TEST_F(RenderTool, RefusesBadInputWithOneLineAndLeavesEarlierOutputAlone) {
    fs::create_directory(dir / "sub");
    std::ofstream(dir / "text.wav") << "this is not audio\n";
    writeAudio(dir / "three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 44100, 100,
               [](sf_count_t, int) { return 0.1f; });
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.why);
        std::ofstream(out) << "earlier result";
        std::vector<std::string> args;
        for (const std::string& a : r.args) args.push_back(expand(a, dir, mono, out));
        const ToolRun run = runTool(args);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.output.rfind("velmorax_render: ", 0), 0u) << run.output;
        EXPECT_NE(run.output.find(expand(r.message, dir, mono, out)), std::string::npos) << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_EQ(fileText(out), "earlier result");
        EXPECT_EQ(strayFiles({mono, out, dir / "sub", dir / "text.wav", dir / "three.wav"}),
                  std::vector<std::string>{});
    }
}

// ---------------------------------------------------------------------------------------------
// Rendering through the fixture: exact samples show the block loop, the tail and the settings.

TEST_F(RenderTool, FeedsMonoToBothInputsInOddBlocksAndAppendsTheTail) {
    const ToolRun run = runTool({"--plugin", FIXTURE_EFFECT_PATH, "-b", "7", "-t", "0.01",
                             mono.string(), out.string(), "gain=0.25"});
    ASSERT_EQ(run.status, 0) << run.output;
    const Audio input = readAudio(mono);
    const Audio result = readAudio(out);
    ASSERT_EQ(result.info.channels, 2);
    ASSERT_EQ(result.info.frames, 1000 + 480);  // 10 ms at 48 kHz
    EXPECT_EQ(result.info.samplerate, 48000);
    EXPECT_EQ(result.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    for (sf_count_t f = 0; f < result.info.frames; ++f) {
        const float expected = f < 1000 ? 0.5f * input.at(f, 0) : 0.0f;
        ASSERT_EQ(result.at(f, 0), expected) << "frame " << f;
        ASSERT_EQ(result.at(f, 1), expected) << "frame " << f;
    }
    EXPECT_EQ(strayFiles({mono, out}), std::vector<std::string>{});
}

TEST_F(RenderTool, AppliesTheProgramThenTheParameters) {
    struct Case {
        const char* why;
        std::vector<std::string> settings;
        float factor;
    } cases[] = {
        {"plug-in's own start", {}, 1.0f},
        {"program by number", {"-p", "1"}, 0.5f},
        {"program by name, any case", {"--program", "quiet"}, 0.5f},
        {"parameter after the program wins", {"-p", "Quiet", "Gain=0.5"}, 1.0f},
        {"normalised value without a descriptor", {"gain=0"}, 0.0f},
    };
    const Audio input = readAudio(mono);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> args{"--plugin", FIXTURE_EFFECT_PATH, "-t", "0", mono.string(), out.string()};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        const ToolRun run = runTool(args);
        ASSERT_EQ(run.status, 0) << run.output;
        const Audio result = readAudio(out);
        ASSERT_EQ(result.info.frames, 1000);
        EXPECT_EQ(result.at(100, 0), c.factor * input.at(100, 0));
    }
}

TEST_F(RenderTool, ReadsEachFormatAndKeepsStereoSides) {
    struct Case {
        const char* name;
        int format;
        int rate;
    } cases[] = {
        {"in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 22050},
        {"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 96000},
        {"in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path in = dir / c.name;
        writeAudio(in, c.format, 2, c.rate, 300,
                   [](sf_count_t f, int ch) { return (ch == 0 ? 0.25f : -0.5f) * (f % 10) / 10.0f; });
        const ToolRun run = runTool({"--plugin", FIXTURE_EFFECT_PATH, "--pcm24", "-t", "0", in.string(), out.string()});
        ASSERT_EQ(run.status, 0) << run.output;
        const Audio input = readAudio(in);
        const Audio result = readAudio(out);
        EXPECT_EQ(result.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
        EXPECT_EQ(result.info.samplerate, c.rate);
        ASSERT_EQ(result.info.frames, 300);
        for (sf_count_t f = 0; f < 300; ++f)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_NEAR(result.at(f, ch), input.at(f, ch), 1.0 / (1 << 23)) << f << " " << ch;
    }
}

// ---------------------------------------------------------------------------------------------
// Our plug-in, through its descriptor.

// The line of a listing whose first word is the given one.
std::string listingLine(const std::string& listing, const std::string& firstWord) {
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        if (words >> word && word == firstWord) return line;
    }
    return "";
}

TEST_F(RenderTool, ListsVelmoraxParametersAndProgramsFromThePlugin) {
    const ToolRun run = runTool({"--list"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.rfind("Velmorax by KAVO318: 16 parameters, 17 programs, 2 inputs, 2 outputs\n", 0), 0u);
    const std::vector<std::vector<std::string>> rows = {
        // first word, then what the rest of its line shows in order
        {"filter", "Filter", "150 to 12000", "Hz", "12000"},
        {"out", "Output", "-24 to 12", "dB", "0"},
        {"mode", "Mode", "Smooth | Tight", "Smooth"},
        {"freeze", "(unused)", "off | on", "off"},
        {"0", "Sub Layer", "(all defaults)"},
        {"1", "Deep Sub", "sub2=75 sub1=0 filter=900"},  // in parameter order
        {"16", "Fifth Stack", "sub1=50 up1=50 filter=5200 up1int=Fifth"},
    };
    for (const auto& row : rows) {
        const std::string line = listingLine(run.output, row[0]);
        size_t at = 0;
        for (size_t i = 1; i < row.size(); ++i) {
            at = line.find(row[i], at);
            EXPECT_NE(at, std::string::npos) << row[i] << " in: " << line;
        }
    }
}

TEST_F(RenderTool, VelmoraxSettingsReachTheSound) {
    auto peak = [&](std::vector<std::string> settings) {
        std::vector<std::string> args{mono.string(), out.string()};
        args.insert(args.end(), settings.begin(), settings.end());
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.status, 0) << run.output;
        const Audio result = readAudio(out);
        EXPECT_EQ(result.info.channels, 2);
        EXPECT_EQ(result.info.frames, 1000 + 4096);  // the plug-in's own tail by default
        float p = 0.0f;
        for (float s : result.samples) p = std::max(p, std::fabs(s));
        return p;
    };
    EXPECT_GT(peak({}), 0.1f);
    EXPECT_GT(peak({"-p", "Fifth Stack", "mode=Tight", "freeze=on", "filter=900"}), 0.1f);
    // Every level at zero leaves nothing, so ids did reach their parameters.
    EXPECT_EQ(peak({"dry=0", "sub2=0", "sub1=0", "up1=0", "up2=0"}), 0.0f);
}

TEST_F(RenderTool, RendersThroughAThirdPartyPlugin) {
    const char* const plugin = "/usr/lib/vst/MaPitchshift-vst.so";
    if (!fs::exists(plugin)) GTEST_SKIP() << plugin << " is not installed (dpf-plugins-vst)";
    const ToolRun list = runTool({"--plugin", plugin, "--list"});
    ASSERT_EQ(list.status, 0) << list.output;
    EXPECT_NE(list.output.find("no descriptor"), std::string::npos) << list.output;
    const ToolRun run = runTool({"--plugin", plugin, mono.string(), out.string(), "-t", "0.1"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readAudio(out).info.frames, 1000 + 4800);
}

}  // namespace
