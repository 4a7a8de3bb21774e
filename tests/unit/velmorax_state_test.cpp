// Velmorax's state chunk, descriptor and vendor requests, checked against the texts in
// tests/data that were reviewed against the parameter table and the factory programs.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "plugin_internals.h"
#include "test_data.h"
#include "velmorax.h"
#include "vst2_binding.h"

namespace {

TEST(VelmoraxState, FreshChunkBytes) {
    Velmorax plugin;
    const mpc::ChunkView view = plugin.getChunk();
    const std::vector<uint8_t> chunk(view.data, view.data + view.size);
    EXPECT_EQ(chunk, testdata::hexBytes(testdata::read("velmorax_fresh_chunk.hex")));
    // Stops the test on a short chunk, because the comparison below starts four bytes before the
    // end and would otherwise read ahead of the buffer.
    ASSERT_GE(chunk.size(), 4u);
    const uint8_t noExtraState[4] = {0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(chunk.data() + chunk.size() - 4, noExtraState, 4), 0);
}

TEST(VelmoraxState, DescriptorText) {
    Velmorax plugin;
    char* text = nullptr;
    // The request hands back the text through the pointer and its size as the return value, so the
    // comparison is bounded by that length and not by a terminator.
    const intptr_t length = mpc::vst2::extendedRequest(plugin, 1, &text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), testdata::velmoraxDescriptor());
}

TEST(VelmoraxState, RandomStatesRoundTripBitForBit) {
    // The fixed seed repeats the same states on each run, so the round and parameter in a failure
    // message can be reproduced.
    std::mt19937 random(77);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int round = 0; round < 100; ++round) {
        // A fresh pair per round keeps a value left over from the previous round from hiding one
        // that the chunk failed to carry.
        Velmorax source, target;
        for (int32_t i = 0; i < source.numParams(); ++i)
            source.setParameterNormalized(i, unit(random));
        const mpc::ChunkView view = source.getChunk();
        ASSERT_EQ(target.setChunk(view.data, view.size), 1);
        for (int32_t i = 0; i < source.numParams(); ++i) {
            // Comparing bytes is stricter than comparing floats: 0.0f and -0.0f would count as
            // different here.
            const float a = source.cellValue(i), b = target.cellValue(i);
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "round " << round << ", parameter " << i;
        }
    }
}

TEST(VelmoraxState, FilterRangeChangeFallsBackToThePlainValue) {
    // A chunk written when "filter" had another range: its stored normalised value no longer
    // maps to its plain value, which is loaded instead.
    Velmorax writer;
    // Must come before the plain value is set, so that 900 is normalised against the changed
    // range. The reader below keeps its own range.
    mpc::PluginInternals::params(writer)[5].max = 20000.0f;
    writer.setParameterPlain(5, 900.0f);
    const mpc::ChunkView view = writer.getChunk();
    Velmorax reader;
    ASSERT_EQ(reader.setChunk(view.data, view.size), 1);
    // Differing normalised values show that the stored one was not simply copied; the tolerance
    // below allows for rounding in the conversion.
    EXPECT_NE(reader.cellValue(5), writer.cellValue(5));
    EXPECT_NEAR(reader.plainValue(5), 900.0f, 0.01f);
}

TEST(VelmoraxState, MpeRequestsAreRefused) {
    Velmorax plugin;
    // The nine elements without an initialiser are zero. The copy below lets each operation be
    // checked for writes as well as for its return value.
    int32_t record[16] = {64, 7, 7, 7, 7, 7, 7};
    const std::vector<int32_t> before(record, record + 16);
    for (int32_t operation : {0, 1, 2, 3}) {
        EXPECT_EQ(mpc::vst2::exchangeMpeSettings(plugin, operation, record), 0);
        EXPECT_EQ(std::vector<int32_t>(record, record + 16), before);
    }
}

}  // namespace
