// The render tool's choice of output format for long renders: where WAV and AIFF run out of
// their 32-bit sizes, and a WAV past them written as RF64, without writing gigabytes.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio_file.h"
#include "output_format.h"
#include "render_error.h"

// From the clock shift linked in: CLOCK_SHIFT_SECONDS moves the wall clock libsndfile reads.
extern "C" int clockShiftLoaded();

namespace fs = std::filesystem;
using namespace render;

namespace {

// The most frames whose samples and 4096 bytes of header fit in 0xFFFFFFFF bytes.
constexpr int64_t kMostStereoFloat = (0xFFFFFFFFll - 4096) / 8;
constexpr int64_t kMostStereo16 = (0xFFFFFFFFll - 4096) / 4;

TEST(OutputLength, TheSizeRuleEndsWhereTheHeaderSizesWould) {
    EXPECT_FALSE(passes32BitSizes(kMostStereoFloat, 2, 4));
    EXPECT_TRUE(passes32BitSizes(kMostStereoFloat + 1, 2, 4));
    EXPECT_FALSE(passes32BitSizes(kMostStereo16, 2, 2));
    EXPECT_TRUE(passes32BitSizes(kMostStereo16 + 1, 2, 2));
    // 3604 s of 384 kHz stereo at 16 bits: 5.54 GB, which once wrapped around.
    EXPECT_TRUE(passes32BitSizes(int64_t{3604} * 384000, 2, 2));
    // A compressed format has no sample width and no such limit.
    EXPECT_FALSE(passes32BitSizes(INT64_MAX, 2, 0));
}

TEST(OutputLength, WavBecomesRf64AndAiffIsRefusedPastTheLimit) {
    struct Case {
        const char* path;
        int bits;
        int64_t frames;
        int format;               // 0: refused
        const char* description;  // or the refusal
    } cases[] = {
        {"a.wav", 16, kMostStereo16, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "WAV, 16-bit integer"},
        {"a.wav", 16, kMostStereo16 + 1, SF_FORMAT_RF64 | SF_FORMAT_PCM_16,
         "RF64 (WAV past 4 GiB), 16-bit integer"},
        {"a.wav", 24, int64_t{1} << 40, SF_FORMAT_RF64 | SF_FORMAT_PCM_24,
         "RF64 (WAV past 4 GiB), 24-bit integer"},
        {"a.wav", 32, kMostStereoFloat, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, "WAV, 32-bit float"},
        {"a.wav", 32, kMostStereoFloat + 1, SF_FORMAT_RF64 | SF_FORMAT_FLOAT,
         "RF64 (WAV past 4 GiB), 32-bit float"},
        {"a.aiff", 32, kMostStereoFloat, SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "AIFF, 32-bit float"},
        {"a.aiff", 32, kMostStereoFloat + 1, 0,
         "cannot write \"a.aiff\": 4.00 GiB of samples pass the 4 GiB an AIFF file holds; name a "
         ".w64 OUTPUT, or .wav (written as RF64)"},
        {"a.aif", 16, kMostStereo16 + 1, 0, "pass the 4 GiB an AIFF file holds"},
        {"a.w64", 32, int64_t{1} << 40, SF_FORMAT_W64 | SF_FORMAT_FLOAT, "WAVE64, 32-bit float"},
        {"a.flac", 24, int64_t{1} << 40, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "FLAC, 24-bit integer"},
        {"a.ogg", 0, int64_t{1} << 40, SF_FORMAT_OGG | SF_FORMAT_VORBIS, "OGG Vorbis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.frames));
        const OutputFormat asked = outputFormatFor(c.path, c.bits);
        if (c.format == 0) {
            try {
                formatForLength(asked, c.path, c.frames, 2);
                ADD_FAILURE() << "not refused";
            } catch (const RenderError& e) {
                EXPECT_NE(std::string(e.what()).find(c.description), std::string::npos) << e.what();
            }
            continue;
        }
        const OutputFormat chosen = formatForLength(asked, c.path, c.frames, 2);
        EXPECT_EQ(chosen.sndfileFormat, c.format);
        EXPECT_EQ(chosen.description, c.description);
        EXPECT_EQ(chosen.integer, asked.integer);
    }
}

// The same writer and format a render past the limit gets, for a file of a few frames: it reads
// back, and written again a day later it has the same bytes (no time in a PEAK chunk).
TEST(OutputLength, AnRf64FileIsWrittenThroughTheRenderWriter) {
    ASSERT_EQ(clockShiftLoaded(), 1);
    char pattern[] = "/tmp/render_format_test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const fs::path target = dir / "long.wav";
    for (int bits : {16, 32}) {
        SCOPED_TRACE(bits);
        const OutputFormat format =
            formatForLength(outputFormatFor(target, bits), target, INT64_MAX / 16, 2);
        std::vector<float> frames(2000);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = (i % 2 ? -0.5f : 0.25f) * (i % 100) / 100.0f;
        const auto writeAt = [&](const char* shiftSeconds) {
            setenv("CLOCK_SHIFT_SECONDS", shiftSeconds, 1);
            AudioWriter writer(target, 2, 48000, format);
            writer.write(frames.data(), 1000);
            writer.commit();
            unsetenv("CLOCK_SHIFT_SECONDS");
            std::ifstream in(target, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        EXPECT_TRUE(writeAt("0") == writeAt("90061")) << "the files differ";
        char magic[5] = {};
        std::ifstream(target, std::ios::binary).read(magic, 4);
        EXPECT_EQ(std::string(magic), "RF64");
        SF_INFO info{};
        SNDFILE* file = sf_open(target.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.format, format.sndfileFormat);
        ASSERT_EQ(info.frames, 1000);
        std::vector<float> back(2000);
        sf_readf_float(file, back.data(), 1000);
        sf_close(file);
        for (size_t i = 0; i < back.size(); ++i)
            ASSERT_NEAR(back[i], frames[i], 1.0 / (1 << 15)) << i;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

}  // namespace
