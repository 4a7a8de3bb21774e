// A pedalboard host's preset loads: state restores on one thread while another runs blocks, as
// the plug-in's state:threadSafeRestore allows. Under ThreadSanitizer this shows the restore and
// the run share nothing but atomics; everywhere it shows that after the last restore the
// instance plays the restored program: its cells are the program's, and from the block that
// took the restore's reset on, it sounds bit for bit as a fresh instance given that preset.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "lv2_twin.h"

namespace {

using rely::Stereo;
using twin::Lv2Plugin;

constexpr double kRate = 44100.0;
constexpr uint32_t kBlock = 256;
constexpr size_t kInputBlocks = 64;
// The last blocks the audio thread keeps: the reset the last restore asks for is taken among them.
constexpr size_t kKeptBlocks = 32;
// The most blocks the audio thread runs beside the last restore before it waits for the restore
// to end. On a loaded machine the restoring thread may get no processor for thousands of blocks;
// without this bound the block that took the last reset could fall out of the kept ones.
constexpr long kBesideLast = 16;
static_assert(kBesideLast + 4 + 1 < static_cast<long>(kKeptBlocks),
              "the blocks beside the last restore, the four after it and the one in progress");
constexpr int32_t kLast = 5;  // Big Lead: the program restored last, whose values the ports show

struct KeptBlock {
    size_t slot;  // which block of the input
    std::vector<float> left, right;
};

TEST(Lv2Threads, RestoresBesideRunsEndOnTheRestoredProgram) {
    const int restores = rely::scaled(300);
    const Stereo input = rely::musicSignal(kInputBlocks * kBlock, kRate, 0.6f, 50);
    std::vector<std::vector<uint8_t>> chunks;
    for (int32_t program : {11, 16, 7, 1, kLast}) chunks.push_back(twin::programChunk(program));

    // The host shows the last preset's values from the start and leaves the ports alone: its
    // audio thread alone reads them.
    Lv2Plugin lv2(kRate);
    ASSERT_TRUE(lv2.ok());
    const std::vector<float>& values = twin::table().programs()[kLast].values;
    std::copy(values.begin(), values.end(), lv2.controls);
    lv2.instance.activate();

    std::atomic<bool> restoring{true};
    std::atomic<bool> lastBegun{false};
    std::atomic<long> blocksRun{0};
    std::vector<KeptBlock> kept(kKeptBlocks,
                                {0, std::vector<float>(kBlock), std::vector<float>(kBlock)});
    long total = 0;
    std::thread audio([&] {
        Stereo out(input.frames());
        long after = 0;   // blocks since the restores ended
        long beside = 0;  // blocks since the last restore began
        for (long b = 0; after < 4; ++b) {
            while (beside >= kBesideLast && restoring.load(std::memory_order_acquire))
                std::this_thread::yield();
            if (lastBegun.load(std::memory_order_acquire)) ++beside;
            if (!restoring.load(std::memory_order_acquire)) ++after;
            const size_t slot = static_cast<size_t>(b) % kInputBlocks;
            lv2.processSlice(input, out, slot * kBlock, kBlock, false);
            KeptBlock& keep = kept[static_cast<size_t>(b) % kKeptBlocks];
            keep.slot = slot;
            std::copy_n(out.left.begin() + static_cast<long>(slot * kBlock), kBlock,
                        keep.left.begin());
            std::copy_n(out.right.begin() + static_cast<long>(slot * kBlock), kBlock,
                        keep.right.begin());
            blocksRun.store(b + 1, std::memory_order_release);
            total = b + 1;
        }
    });
    std::vector<LV2_State_Status> statuses;
    for (int r = 0; r < restores; ++r) {
        // Every seventh an empty state, which gives the defaults; the last one is the last program.
        const bool last = r + 1 == restores;
        const size_t which =
            last ? chunks.size() - 1 : static_cast<size_t>(r) % (chunks.size() - 1);
        if (last) lastBegun.store(true, std::memory_order_release);
        statuses.push_back(r % 7 == 3 && !last ? lv2.instance.restore({})
                                               : lv2.restoreChunk(chunks[which]));
        if (last) break;
        // A block at least between two restores, so each one meets a run.
        const long seen = blocksRun.load(std::memory_order_acquire);
        while (blocksRun.load(std::memory_order_acquire) == seen) std::this_thread::yield();
    }
    restoring.store(false, std::memory_order_release);
    audio.join();
    for (LV2_State_Status status : statuses) EXPECT_EQ(status, LV2_STATE_SUCCESS);
    EXPECT_EQ(lv2.savedChunk(), chunks.back());

    // The block that took the last restore's reset is among the kept ones; from it on, the
    // output is that of a fresh instance given the preset.
    const size_t keptCount = std::min(kKeptBlocks, static_cast<size_t>(total));
    bool found = false;
    for (size_t back = keptCount; back >= 1 && !found; --back) {
        Lv2Plugin fresh(kRate);
        ASSERT_TRUE(fresh.ok());
        ASSERT_EQ(fresh.restoreWithPorts(chunks.back(), values.data()), LV2_STATE_SUCCESS);
        fresh.instance.activate();
        bool same = true;
        Stereo out(input.frames());
        for (size_t k = back; k >= 1 && same; --k) {
            const KeptBlock& keep =
                kept[static_cast<size_t>(total - static_cast<long>(k)) % kKeptBlocks];
            fresh.processSlice(input, out, keep.slot * kBlock, kBlock, false);
            same = std::equal(keep.left.begin(), keep.left.end(),
                              out.left.begin() + static_cast<long>(keep.slot * kBlock)) &&
                   std::equal(keep.right.begin(), keep.right.end(),
                              out.right.begin() + static_cast<long>(keep.slot * kBlock));
        }
        found = same;
        if (found)
            std::printf(
                "[ figures  ] %d restores beside %ld blocks; the last reset %zu blocks "
                "before the end\n",
                restores, total, back);
    }
    EXPECT_TRUE(found) << "no kept block starts the restored program's sound";
}

}  // namespace
