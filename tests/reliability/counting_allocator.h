// The reliability_realtime executable replaces the allocator and the mutex calls with counting
// versions that forward to the C library. Counting is per thread and only inside a window that
// the test opens around the calls it watches.
#pragma once

#include <cstdint>

namespace rely {

struct AllocatorCounts {
    uint64_t allocations = 0;  // malloc, calloc, realloc of null, the aligned ones, operator new
    uint64_t frees = 0;        // free of a non-null pointer, realloc to 0, operator delete
    uint64_t reallocations = 0;
    uint64_t mutexCalls = 0;  // pthread_mutex_lock, trylock and unlock
    uint64_t failedOnPurpose = 0;
    int64_t live() const { return static_cast<int64_t>(allocations) - static_cast<int64_t>(frees); }
};

// Opens the window on this thread with zeroed counts; the allocation numbered failAt (from 1)
// inside it returns null (0: none fails).
void beginCounting(uint64_t failAt = 0);
AllocatorCounts endCounting();

}  // namespace rely
