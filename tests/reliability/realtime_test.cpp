// The calls a host makes on its audio thread (processReplacing, setParameter, getParameter and
// effProcessEvents) neither allocate nor take a mutex, whatever happened between them. And
// creation that runs out of memory at any allocation gives the host null, throws nothing and
// leaks nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <random>

#include "allocation_failures.h"
#include "counting_allocator.h"
#include "reliability_support.h"

namespace {

void add(rely::AllocatorCounts& total, const rely::AllocatorCounts& part) {
    total.allocations += part.allocations;
    total.frees += part.frees;
    total.reallocations += part.reallocations;
    total.mutexCalls += part.mutexCalls;
}

template <class Call>
void counted(rely::AllocatorCounts& total, Call&& call) {
    rely::beginCounting();
    call();
    add(total, rely::endCounting());
}

// VstEvents with room for kEvents pointers; the interface's record declares two.
constexpr int kEvents = 4;
struct EventList {
    int32_t numEvents = 0;
    intptr_t reserved = 0;
    VstEvent* events[kEvents] = {};
};

}  // namespace

TEST(CountingAllocator, SeesAllocationsAndMutexCallsOfThisThreadOnly) {
    void* (*volatile allocate)(size_t) = std::malloc;
    void (*volatile release)(void*) = std::free;
    std::mutex mutex;
    rely::beginCounting();
    release(allocate(24));
    mutex.lock();
    mutex.unlock();
    const rely::AllocatorCounts counts = rely::endCounting();
    EXPECT_EQ(counts.allocations, 1u);
    EXPECT_EQ(counts.frees, 1u);
    EXPECT_EQ(counts.mutexCalls, 2u);

    // The plug-in's own runtime ends in the same allocator: creating an instance is seen.
    vhost::Instance instance;
    instance.recordCalls = false;
    rely::beginCounting();
    const bool created = instance.open(rely::plugin().entry());
    const rely::AllocatorCounts creation = rely::endCounting();
    ASSERT_TRUE(created);
    EXPECT_GT(creation.allocations, 0u);
}

TEST(RealTime, AudioThreadCallsNeitherAllocateNorLock) {
    const int blocks = rely::scaled(4000);
    const double rates[] = {44100.0, 48000.0, 96000.0, 22050.0, 192000.0, 88200.0};
    // Mostly usual sizes, with a long one now and then.
    const int32_t sizes[] = {64, 1, 128, 333, 2, 512, 1024, 64, 256, 128};
    constexpr int32_t kLongBlock = 8192;
    const rely::Stereo input = rely::musicSignal(kLongBlock, 44100.0, 0.8f);
    rely::Stereo output(kLongBlock);

    // States to load between blocks, taken from other instances beforehand.
    std::vector<std::vector<uint8_t>> chunks;
    for (int32_t program : {5, 11, 16}) {
        chunks.push_back(rely::programChunk(program));
        ASSERT_FALSE(chunks.back().empty());
    }

    VstMidiEvent notes[kEvents] = {};
    EventList list;
    for (int e = 0; e < kEvents; ++e) {
        notes[e].type = kVstMidiType;
        notes[e].byteSize = sizeof(VstMidiEvent);
        notes[e].midiData[0] = static_cast<char>(e % 2 ? 0x80 : 0x90);
        notes[e].midiData[1] = static_cast<char>(60 + e);
        notes[e].midiData[2] = 100;
        list.events[e] = reinterpret_cast<VstEvent*>(&notes[e]);
    }
    list.numEvents = kEvents;

    auto instance = rely::startedInstance(rates[0], 512);
    ASSERT_TRUE(instance);
    std::mt19937 random(4000u);
    rely::AllocatorCounts total;
    long frames = 0;
    long countedCalls = 0;
    for (int b = 0; b < blocks; ++b) {
        // Between blocks, outside the window: what a host does on its other threads.
        if (b % 40 == 39)
            instance->dispatch(effSetProgram, 0, static_cast<intptr_t>(random() % 17));
        if (b % 70 == 69) rely::loadChunk(*instance, chunks[random() % chunks.size()]);
        if (b % 25 == 0) {
            char text[64];
            instance->dispatch(effGetParamDisplay, static_cast<int32_t>(random() % 16), 0, text);
        }
        if (b % 500 == 499) {
            // The next block prepares the engine for the new rate: inside the window.
            instance->dispatch(effSetSampleRate, 0, 0, nullptr,
                               static_cast<float>(rates[(b / 500 + 1) % std::size(rates)]));
            instance->dispatch(effSetBlockSize, 0, sizes[random() % std::size(sizes)]);
        }
        const int32_t size = b % 300 == 150 ? kLongBlock : sizes[b % std::size(sizes)];
        const int32_t index = static_cast<int32_t>(random() % 16);
        float value = std::uniform_real_distribution<float>(-0.25f, 1.25f)(random);
        if (b % 97 == 0) value = std::numeric_limits<float>::quiet_NaN();
        for (int e = 0; e < kEvents; ++e)
            notes[e].deltaFrames = static_cast<int32_t>(random() % static_cast<uint32_t>(size + 8));

        float* in[2] = {const_cast<float*>(input.left.data()),
                        const_cast<float*>(input.right.data())};
        float* out[2] = {output.left.data(), output.right.data()};
        counted(total, [&] {
            instance->setParameter(index, value);
            (void)instance->getParameter(index);
            instance->dispatch(effProcessEvents, 0, 0, &list);
            instance->processReplacing(in, out, size);
        });
        frames += size;
        countedCalls += 4;
    }
    std::printf(
        "[ figures  ] %d blocks, %ld frames, %ld calls counted: %llu allocations, %llu "
        "frees, %llu reallocations, %llu mutex calls\n",
        blocks, frames, countedCalls, static_cast<unsigned long long>(total.allocations),
        static_cast<unsigned long long>(total.frees),
        static_cast<unsigned long long>(total.reallocations),
        static_cast<unsigned long long>(total.mutexCalls));
    EXPECT_EQ(total.allocations, 0u);
    EXPECT_EQ(total.frees, 0u);
    EXPECT_EQ(total.reallocations, 0u);
    EXPECT_EQ(total.mutexCalls, 0u);
}

TEST(OutOfMemory, CreationFailingAtEachAllocationGivesNullAndLeaksNothing) {
    const uint64_t allocations = rely::failEachAllocationInTurn([](uint64_t failAt, bool& created) {
        vhost::Instance instance;
        instance.recordCalls = false;
        bool threw = false;
        created = false;
        rely::beginCounting(failAt);
        try {
            created = instance.open(rely::plugin().entry());
        } catch (...) {
            threw = true;
        }
        rely::AllocatorCounts counts = rely::endCounting();
        EXPECT_FALSE(threw) << "allocation " << failAt << " failed";
        if (created) {
            // Closing is part of the balance of a successful creation.
            rely::beginCounting();
            instance.close();
            const rely::AllocatorCounts closing = rely::endCounting();
            counts.frees += closing.frees;
            counts.allocations += closing.allocations;
        }
        return counts;
    });
    std::printf(
        "[ figures  ] creation succeeded with %llu allocations; each of them failed in "
        "turn\n",
        static_cast<unsigned long long>(allocations));
}
