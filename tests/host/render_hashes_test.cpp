// Same bits on every target: fixed signals rendered through the built plug-in, block by block as
// a host does (so the frame's flush-to-zero and output scale apply), fingerprinted and compared
// with one expected set that the x86_64, arm64 and armhf builds all share.
//
// The signals are made without the maths library, whose last bit may differ between targets:
// sines come from a fixed polynomial, noise from an integer generator (both in tools/reference).
// Every sample is compared to the bit, the soft clipper's knee included: the clipper has its own
// tanh, not the system's tanhf, which does not round alike on every target.
//
// VELMORAX_RENDER_HASHES_OUT=FILE writes the set this build computes, in the checked-in format.
// VELMORAX_RENDER_DUMP=DIR writes each case's raw output (left then right, native floats) there,
// for finding where two targets part.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "float_bits.h"
#include "signals.h"
#include "vst_host.h"

namespace {

constexpr double kPi = 3.141592653589793;

using signals::Noise;
using signals::sineOfCycles;
using signals::Stereo;

float tone(size_t i, double rate, double hz, double amplitude) {
    return static_cast<float>(amplitude * sineOfCycles(static_cast<double>(i) * hz / rate));
}

// Two partials, the same in both channels.
Stereo sines(size_t frames, double rate) {
    Stereo s(frames);
    for (size_t i = 0; i < frames; ++i)
        s.left[i] = s.right[i] = tone(i, rate, 220.0, 0.45) + tone(i, rate, 660.0, 0.15);
    return s;
}

// Plucked strings (a noise burst circulating in a damped delay line), a new pitch every quarter
// second.
Stereo plucked(size_t frames, double) {
    Stereo s(frames);
    Noise noise{0x1234567u};
    const size_t periods[] = {150, 201, 99, 300};
    std::vector<float> line;
    size_t at = 0;
    for (size_t i = 0; i < frames; ++i) {
        if (i % 11025 == 0) {
            line.assign(periods[(i / 11025) % 4], 0.0f);
            for (float& x : line) x = 0.9f * noise.next();
            at = 0;
        }
        const size_t next = (at + 1) % line.size();
        const float out = line[at];
        line[at] = 0.4985f * (line[at] + line[next]);
        at = next;
        s.left[i] = s.right[i] = out;
    }
    return s;
}

// Noise bursts of 3000 frames between 5000 frames of silence, independent in the two channels:
// the gate opens and closes, and the filter and envelope decay towards the denormal range.
Stereo bursts(size_t frames, double) {
    Stereo s(frames);
    Noise left{7u}, right{99u};
    for (size_t i = 0; i < frames; ++i) {
        const bool on = i % 8000 < 3000;
        const float l = left.next(), r = right.next();
        s.left[i] = on ? 0.6f * l : 0.0f;
        s.right[i] = on ? 0.6f * r : 0.0f;
    }
    return s;
}

// Different pitches and levels left and right, with a slow swell on the right.
Stereo stereoPair(size_t frames, double rate) {
    Stereo s(frames);
    for (size_t i = 0; i < frames; ++i) {
        s.left[i] = tone(i, rate, 196.0, 0.5);
        const float swell = 0.5f + 0.5f * tone(i, rate, 1.5, 1.0);
        s.right[i] = swell * tone(i, rate, 293.66, 0.4);
    }
    return s;
}

// Noise repeating every 766 frames. At the Tight octave-or-fourth-down search (reference at
// delay 1072, candidates 280 to 840) the only repeat lies at delay 1072 - 766 = 306: just below
// the lowest delay the fourth 3 cents flat may score (its window count is odd, 299 + 8 = 307).
Stereo noiseLoop(size_t frames, double) {
    Stereo s(frames);
    Noise noise{4242u};
    std::vector<float> loop(766);
    for (float& x : loop) x = 0.8f * noise.next();
    for (size_t i = 0; i < frames; ++i) s.left[i] = s.right[i] = loop[i % loop.size()];
    return s;
}

struct Setting {
    int32_t index;
    float normalized;
};

struct Case {
    std::string name;
    int32_t program;
    std::vector<Setting> settings;  // after the program
    Stereo (*signal)(size_t, double);
    double rate;
    int32_t block;
};

const std::vector<Setting> kAllVoicesFull = {{1, 1.0f}, {2, 1.0f}, {3, 1.0f}, {4, 1.0f}};

std::vector<Case> cases() {
    struct Signal {
        const char* name;
        Stereo (*make)(size_t, double);
    };
    const Signal signals[] = {
        {"sines", sines}, {"plucked", plucked}, {"bursts", bursts}, {"stereo", stereoPair}};
    struct Sound {
        const char* name;
        int32_t program;
        std::vector<Setting> settings;
    };
    const Sound sounds[] = {
        {"p0", 0, {}},                // Sub Layer: the defaults
        {"p4", 4, {}},                // Classic 3 Oct
        {"p5", 5, {}},                // Big Lead: Tight, detuned
        {"p7", 7, {}},                // Organ Shimmer: both up voices, slow attack
        {"p15", 15, {}},              // Fourth Down
        {"p16", 16, {}},              // Fifth Stack
        {"full", 0, kAllVoicesFull},  // all four voices at 100 %
        {"fulltight", 5, kAllVoicesFull},
    };
    std::vector<Case> out;
    for (const Sound& sound : sounds)
        for (const Signal& signal : signals)
            out.push_back({std::string(sound.name) + "-" + signal.name, sound.program,
                           sound.settings, signal.make, 44100.0, 128});
    out.push_back({"full-sines-48k", 0, kAllVoicesFull, sines, 48000.0, 128});
    // Fourth Down in Tight, 3 cents flat, -1 Oct 80 %.
    out.push_back(
        {"p15tight3c-loop", 15, {{8, 1.0f}, {7, 0.06f}, {2, 0.8f}}, noiseLoop, 44100.0, 128});
    // Twice the distances, searched in steps of four.
    out.push_back({"full-sines-96k", 0, kAllVoicesFull, sines, 96000.0, 256});
    return out;
}

constexpr size_t kFrames = 44100;

Stereo render(const vhost::Library& library, const Case& c, int32_t block) {
    Stereo output(kFrames);
    vhost::Instance inst;
    if (!inst.open(library.entry())) {
        ADD_FAILURE() << "the plug-in returned no effect record";
        return output;
    }
    inst.recordCalls = false;
    inst.start(c.rate, block);
    inst.dispatch(effSetProgram, 0, c.program);
    for (const Setting& s : c.settings) inst.setParameter(s.index, s.normalized);

    const Stereo input = c.signal(kFrames, c.rate);
    for (size_t at = 0; at < kFrames; at += static_cast<size_t>(block)) {
        const int32_t n = static_cast<int32_t>(std::min(kFrames - at, static_cast<size_t>(block)));
        float* in[2] = {const_cast<float*>(input.left.data()) + at,
                        const_cast<float*>(input.right.data()) + at};
        float* out[2] = {output.left.data() + at, output.right.data() + at};
        inst.processReplacing(in, out, n);
    }
    inst.close();
    return output;
}

// FNV-1a of the output bits: left channel then right, least significant byte first.
uint64_t fingerprint(const Stereo& s) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const std::vector<float>* channel : {&s.left, &s.right})
        for (float x : *channel) {
            const uint32_t bits = testfx::bitsOf(x);
            for (int b = 0; b < 4; ++b) {
                hash ^= (bits >> (8 * b)) & 0xffu;
                hash *= 0x100000001b3ull;
            }
        }
    return hash;
}

std::string hex(uint64_t h) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// Case name to hash.
std::map<std::string, std::string> expectedFingerprints() {
    std::map<std::string, std::string> expected;
    std::ifstream in(std::string(VELMORAX_SOURCE_DIR) + "/tests/data/render_hashes.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, hash;
        fields >> name >> hash;
        expected[name] = hash;
    }
    return expected;
}

void dump(const char* dir, const std::string& name, const Stereo& s) {
    std::FILE* f = std::fopen((std::string(dir) + "/" + name + ".f32").c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(s.left.data(), sizeof(float), s.left.size(), f);
    std::fwrite(s.right.data(), sizeof(float), s.right.size(), f);
    std::fclose(f);
}

TEST(RenderHashes, SineGeneratorIsASine) {
    // The polynomial agrees with the library sine far below the 24 bits a float sample keeps.
    for (int k = 0; k < 1000; ++k) {
        const double cycles = k * 0.0137 - 3.0;
        EXPECT_NEAR(sineOfCycles(cycles), std::sin(2.0 * kPi * cycles), 1e-11) << cycles;
    }
}

TEST(RenderHashes, EveryTargetRendersTheCheckedInBits) {
    vhost::Library library(VELMORAX_PLUGIN_PATH);
    ASSERT_TRUE(library.ok()) << library.error();
    const std::map<std::string, std::string> expected = expectedFingerprints();
    const char* dumpDir = std::getenv("VELMORAX_RENDER_DUMP");
    const char* outPath = std::getenv("VELMORAX_RENDER_HASHES_OUT");
    std::string written =
        "# One line per case: name and 64-bit FNV-1a of the output bits. Shared by the x86_64,\n"
        "# arm64 and armhf builds; see tests/host/render_hashes_test.cpp.\n";
    for (const Case& c : cases()) {
        const Stereo output = render(library, c, c.block);
        const std::string hash = hex(fingerprint(output));
        written += c.name + " " + hash + "\n";
        if (dumpDir != nullptr) dump(dumpDir, c.name, output);
        const auto found = expected.find(c.name);
        if (found == expected.end()) {
            ADD_FAILURE() << c.name << ": no expected fingerprint (this build: " << hash << ")";
            continue;
        }
        EXPECT_EQ(hash, found->second) << c.name;
    }
    if (outPath != nullptr) std::ofstream(outPath) << written;
}

// Parameters are read per block; when they do not move, the block length changes nothing.
TEST(RenderHashes, BlockLengthDoesNotChangeTheBits) {
    vhost::Library library(VELMORAX_PLUGIN_PATH);
    ASSERT_TRUE(library.ok()) << library.error();
    const Case c{"full-plucked", 0, kAllVoicesFull, plucked, 44100.0, 128};
    EXPECT_EQ(fingerprint(render(library, c, 128)), fingerprint(render(library, c, 97)));
}

}  // namespace
