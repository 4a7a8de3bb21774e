// Creation under memory exhaustion: each allocation of a creation fails in turn.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "counting_allocator.h"

namespace rely {

// Calls attempt(failAt, created) for failAt = 1, 2, ... until an attempt has no allocation fail;
// attempt runs one creation (and its destruction) with allocation failAt failing and returns the
// counts of its window. Every attempt must leave nothing allocated, and none whose allocation
// failed may create. Returns the number of allocations a successful creation makes.
template <typename Attempt>
uint64_t failEachAllocationInTurn(Attempt attempt) {
    bool created = false;
    // The first exception thrown in the plug-in may set up per-thread data of its runtime for
    // good; one attempt beforehand keeps that out of the balances below.
    attempt(1, created);

    uint64_t failAt = 1;
    for (; failAt < 100000; ++failAt) {
        const AllocatorCounts counts = attempt(failAt, created);
        EXPECT_EQ(counts.live(), 0) << "allocation " << failAt << " failed";
        if (counts.failedOnPurpose == 0) {
            EXPECT_TRUE(created) << "no allocation failed, yet no instance";
            break;
        }
        EXPECT_FALSE(created) << "allocation " << failAt << " failed, yet an instance came back";
        if (testing::Test::HasFailure()) break;
    }
    return failAt - 1;
}

}  // namespace rely
