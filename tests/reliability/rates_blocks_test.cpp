// Any sample rate a host offers and any way it cuts its blocks: the output stays finite and
// within the output bound, and does not depend on the block sizes (the engine's per-block work
// is the same for every block while the parameters stand still).
#include <gtest/gtest.h>

#include "reliability_support.h"

namespace {

const double kRates[] = {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0};
// The announced size; most of the blocks below are longer.
constexpr int32_t kAnnounced = 128;
const std::vector<int32_t> kBlockSizes = {1, 2, 64, 128, 333, 1024, 4096, 8192};

size_t sumOfBlockSizes() {
    size_t sum = 0;
    for (int32_t b : kBlockSizes) sum += static_cast<size_t>(b);
    return sum;
}

// Every voice and the dry path at full level, +12 dB out and the widest detune, fed at full
// scale: as hot as the parameters allow, so the soft clip works all the time.
std::unique_ptr<vhost::Instance> hotInstance(double rate, int32_t announced) {
    auto instance = rely::openInstance();
    if (!instance) return nullptr;
    for (int32_t level = 0; level <= 4; ++level) instance->setParameter(level, 1.0f);
    instance->setParameter(7, 1.0f);  // detune
    instance->setParameter(9, 1.0f);  // out
    instance->start(rate, announced);
    return instance;
}

}  // namespace

TEST(RatesAndBlocks, EveryRateAndBlockSizeStaysBoundedAndCutsMakeNoDifference) {
    for (double rate : kRates) {
        SCOPED_TRACE(testing::Message() << "rate " << rate);
        const rely::Stereo input = rely::musicSignal(sumOfBlockSizes(), rate, 1.0f);
        auto reference = hotInstance(rate, kAnnounced);
        ASSERT_TRUE(reference);
        const rely::Stereo expected = rely::render(*reference, input, kAnnounced);
        ASSERT_EQ(rely::firstOutOfBound(expected), -1);

        // Each size once, in table order: the whole list after one instance start.
        auto mixed = hotInstance(rate, kAnnounced);
        ASSERT_TRUE(mixed);
        const rely::Stereo out = rely::render(*mixed, input, kBlockSizes);
        EXPECT_EQ(rely::firstOutOfBound(out), -1);
        EXPECT_EQ(rely::firstBitDifference(out, expected), -1) << "blocks in table order";

        // Each size alone, at one usual rate and at the highest.
        if (rate != 44100.0 && rate != 192000.0) continue;
        for (int32_t block : kBlockSizes) {
            auto uniform = hotInstance(rate, kAnnounced);
            ASSERT_TRUE(uniform);
            const rely::Stereo same = rely::render(*uniform, input, block);
            EXPECT_EQ(rely::firstOutOfBound(same), -1) << "blocks of " << block;
            EXPECT_EQ(rely::firstBitDifference(same, expected), -1) << "blocks of " << block;
        }
    }
}

TEST(RatesAndBlocks, RateChangeBetweenBlocksSoundsLikeAFreshStartAtTheNewRate) {
    // A host that changes the rate (and its announced size) between blocks without switching
    // the plug-in off and on again: the next block prepares the engine afresh.
    const double order[] = {44100.0, 22050.0, 192000.0, 48000.0, 88200.0, 96000.0, 44100.0};
    constexpr int32_t kBlock = 333;
    constexpr size_t kSegment = 3000;
    auto changing = hotInstance(order[0], kAnnounced);
    ASSERT_TRUE(changing);
    for (size_t s = 0; s < std::size(order); ++s) {
        const double rate = order[s];
        SCOPED_TRACE(testing::Message() << "segment " << s << " at " << rate);
        if (s > 0) {
            changing->dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
            changing->dispatch(effSetBlockSize, 0, s % 2 == 0 ? 64 : 4096);
        }
        const rely::Stereo input =
            rely::musicSignal(kSegment, rate, 1.0f, static_cast<uint32_t>(s));
        const rely::Stereo out = rely::render(*changing, input, kBlock);
        auto fresh = hotInstance(rate, kAnnounced);
        ASSERT_TRUE(fresh);
        const rely::Stereo expected = rely::render(*fresh, input, kBlock);
        EXPECT_EQ(rely::firstOutOfBound(out), -1);
        EXPECT_EQ(rely::firstBitDifference(out, expected), -1);
    }
}
