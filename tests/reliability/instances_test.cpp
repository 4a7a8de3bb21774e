// Instances share nothing: neither with the instances that came before them nor with those
// alive beside them. An instance's output depends on its own calls alone, bit for bit.
#include <gtest/gtest.h>

#include "reliability_support.h"

namespace {

constexpr double kRate = 44100.0;
constexpr int32_t kBlock = 512;

// The voices answer only once their delay (about 1000 frames) has passed, so every run is long
// enough to hear them.
rely::Stereo soloRun(int32_t program, const rely::Stereo& input) {
    auto instance = rely::startedInstance(kRate, kBlock);
    if (!instance) return rely::Stereo();
    instance->dispatch(effSetProgram, 0, program);
    return rely::render(*instance, input, kBlock);
}

}  // namespace

TEST(Instances, EachOfManyInstancesOneAfterAnotherSoundsLikeTheFirstWithItsProgram) {
    const int count = rely::scaled(200);
    const rely::Stereo input = rely::musicSignal(3 * kBlock, kRate);
    std::vector<rely::Stereo> firstOfProgram(rely::kProgramCount);
    for (int i = 0; i < count; ++i) {
        const int32_t program = i % rely::kProgramCount;
        auto instance = rely::startedInstance(kRate, kBlock);
        ASSERT_TRUE(instance) << "instance " << i;
        instance->dispatch(effSetProgram, 0, program);
        const rely::Stereo out = rely::render(*instance, input, kBlock);
        ASSERT_EQ(rely::firstOutOfBound(out), -1) << "instance " << i;
        if (i < rely::kProgramCount)
            firstOfProgram[program] = out;
        else
            ASSERT_EQ(rely::firstBitDifference(out, firstOfProgram[program]), -1)
                << "instance " << i << ", program " << program;
    }
}

TEST(Instances, SixteenAliveAtOnceEachSoundLikeTheirProgramAlone) {
    constexpr int kAlive = 16;
    constexpr size_t kBlocks = 8;
    const rely::Stereo input = rely::musicSignal(kBlocks * kBlock, kRate);

    // Instance k plays program k + 1, so no two play the same one.
    std::vector<std::unique_ptr<vhost::Instance>> alive;
    std::vector<rely::Stereo> out(kAlive, rely::Stereo(input.frames()));
    for (int k = 0; k < kAlive; ++k) {
        alive.push_back(rely::startedInstance(kRate, kBlock));
        ASSERT_TRUE(alive.back()) << "instance " << k;
        alive.back()->dispatch(effSetProgram, 0, k + 1);
    }
    // Blocks go round the instances in turn; half way through the even ones are closed, which
    // must not disturb the others.
    for (size_t b = 0; b < kBlocks; ++b) {
        if (b == kBlocks / 2)
            for (int k = 0; k < kAlive; k += 2) alive[k].reset();
        for (int k = 0; k < kAlive; ++k)
            if (alive[k]) rely::processSlice(*alive[k], input, out[k], b * kBlock, kBlock);
    }

    const size_t halfFrames = kBlocks / 2 * kBlock;
    for (int k = 0; k < kAlive; ++k) {
        rely::Stereo solo = soloRun(k + 1, input);
        ASSERT_EQ(solo.frames(), input.frames());
        // The closed ones produced only the first half.
        if (k % 2 == 0)
            out[k] = rely::head(out[k], halfFrames), solo = rely::head(solo, halfFrames);
        EXPECT_EQ(rely::firstBitDifference(out[k], solo), -1) << "program " << k + 1;
        EXPECT_EQ(rely::firstOutOfBound(out[k]), -1) << "program " << k + 1;
    }
    for (int a = 0; a < kAlive; ++a)
        for (int b = a + 1; b < kAlive; ++b)
            EXPECT_NE(rely::firstBitDifference(rely::head(out[a], halfFrames),
                                               rely::head(out[b], halfFrames)),
                      -1)
                << "programs " << a + 1 << " and " << b + 1 << " sound the same";
}
