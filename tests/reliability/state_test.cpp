// A host saves the state chunk and gives it to a new instance: every cell comes back bit for
// bit, and the two instances then sound the same, bit for bit.
#include <gtest/gtest.h>

#include <random>

#include "instance_chunk.h"
#include "reliability_support.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 384;
// Just past the voices' starting delay (1002 frames), so their levels and ratios are heard;
// every 50th state is rendered for longer, through the first splices.
constexpr size_t kShortFrames = 1152;
constexpr size_t kLongFrames = 6144;

// Normalised values a host may send: the ends, the values next to them, a denormal, values
// outside 0..1 (stored clamped) and ordinary ones.
float randomValue(std::mt19937& random) {
    const float special[] = {0.0f, 1.0f, 0.99999994f, 1.4e-45f, 5.9604645e-8f, -0.25f, 1.75f};
    std::uniform_int_distribution<int> pick(0, 3 * static_cast<int>(std::size(special)));
    const int k = pick(random);
    if (k < static_cast<int>(std::size(special))) return special[k];
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
}

}  // namespace

TEST(State, RandomStatesComeBackBitForBitInANewInstanceAndSoundTheSame) {
    const int count = rely::scaled(1000);
    std::mt19937 random(1000u);
    const rely::Stereo shortInput = rely::musicSignal(kShortFrames, kRate);
    const rely::Stereo longInput = rely::musicSignal(kLongFrames, kRate, 0.7f, 2);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(testing::Message() << "state " << i);
        // The state is set before the start, so both instances begin from a reset at it.
        auto saved = rely::openInstance();
        ASSERT_TRUE(saved);
        if (i % 3 == 0) saved->dispatch(effSetProgram, 0, static_cast<intptr_t>(random() % 17));
        for (int32_t p = 0; p < rely::kParameterCount; ++p)
            saved->setParameter(p, randomValue(random));
        saved->start(kRate, kBlock);
        std::vector<uint8_t> chunk = testfx::chunkOf(*saved);
        ASSERT_FALSE(chunk.empty());

        // Loaded before the start, as a host restores a project: a reset requested in a running
        // instance clears the voices with the mode of its last block, not the loaded one.
        auto restored = rely::openInstance();
        ASSERT_TRUE(restored);
        ASSERT_EQ(rely::loadChunk(*restored, chunk), 1);
        restored->start(kRate, kBlock);
        ASSERT_EQ(rely::cellBits(*restored), rely::cellBits(*saved));
        ASSERT_EQ(testfx::chunkOf(*restored), chunk);

        const rely::Stereo& input = i % 50 == 0 ? longInput : shortInput;
        const rely::Stereo expected = rely::render(*saved, input, kBlock);
        ASSERT_EQ(rely::firstBitDifference(rely::render(*restored, input, kBlock), expected), -1);
        ASSERT_EQ(rely::firstOutOfBound(expected), -1);
    }
}
