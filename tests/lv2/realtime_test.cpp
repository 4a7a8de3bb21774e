// The LV2 run, with control changes between runs and the enable switch moving, neither allocates
// nor takes a mutex; and
// instantiation that runs out of memory at any allocation gives the host null, throws nothing and
// leaks nothing.
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>

#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "allocation_failures.h"
#include "counting_allocator.h"
#include "lv2_twin.h"

namespace {

using twin::Lv2Plugin;

TEST(Lv2RealTime, RunsNeitherAllocateNorLock) {
    const int blocks = rely::scaled(3000);
    const int32_t sizes[] = {64, 1, 128, 333, 2, 512, 1024, 64, 256, 128};
    const rely::Stereo input = rely::musicSignal(1024, 44100.0, 0.8f);
    rely::Stereo output(1024);
    std::vector<std::vector<uint8_t>> chunks;
    for (int32_t program : {5, 11, 16}) {
        chunks.push_back(rely::programChunk(program));
        ASSERT_FALSE(chunks.back().empty());
    }
    Lv2Plugin lv2(48000.0);
    ASSERT_TRUE(lv2.ok());
    lv2.instance.activate();
    std::mt19937 random(12u);
    uint64_t allocations = 0, frees = 0, mutexCalls = 0;
    for (int b = 0; b < blocks; ++b) {
        // Outside the window: what the host does on its other threads.
        if (b % 70 == 69) lv2.restoreChunk(chunks[random() % chunks.size()]);
        // Inside it: new values on the ports, wild ones among them, and the run.
        const auto index = static_cast<size_t>(random() % Velmorax::kNumParams);
        float value = std::uniform_real_distribution<float>(-50.0f, 13000.0f)(random);
        if (b % 97 == 0) value = std::numeric_limits<float>::quiet_NaN();
        const int32_t frames = sizes[b % std::size(sizes)];
        rely::beginCounting();
        lv2.controls[index] = value;
        // Bypassed for a while now and then, through the fades both ways.
        if (b % 50 == 25) lv2.enabled = lv2.enabled > 0.0f ? 0.0f : 1.0f;
        lv2.processSlice(input, output, 0, static_cast<uint32_t>(frames), b % 2 == 0);
        const rely::AllocatorCounts counts = rely::endCounting();
        allocations += counts.allocations;
        frees += counts.frees;
        mutexCalls += counts.mutexCalls;
    }
    std::printf("[ figures  ] %d runs: %llu allocations, %llu frees, %llu mutex calls\n", blocks,
                static_cast<unsigned long long>(allocations),
                static_cast<unsigned long long>(frees),
                static_cast<unsigned long long>(mutexCalls));
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
    EXPECT_EQ(mutexCalls, 0u);
}

TEST(Lv2OutOfMemory, InstantiationFailingAtEachAllocationGivesNullAndLeaksNothing) {
    const LV2_Descriptor* descriptor = twin::bundle().find(twin::kUri);
    ASSERT_NE(descriptor, nullptr);
    const uint64_t allocations =
        rely::failEachAllocationInTurn([descriptor](uint64_t failAt, bool& created) {
            lhost::Instance instance;
            // Mapped beforehand, so that only the plug-in allocates in the window.
            instance.urids.map((std::string(twin::kUri) + "#chunk").c_str());
            instance.urids.map(LV2_ATOM__Chunk);
            rely::beginCounting(failAt);
            created = instance.open(descriptor, 44100.0);
            instance.close();
            return rely::endCounting();
        });
    std::printf("[ figures  ] instantiation succeeded with %llu allocations; each failed in turn\n",
                static_cast<unsigned long long>(allocations));
}

}  // namespace
