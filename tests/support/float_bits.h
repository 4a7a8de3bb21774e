// The bit patterns of floating-point values, for tests that compare results exactly: equal bits
// tell +0.0 from -0.0 and one NaN from another, where == cannot.
#pragma once

#include <cstdint>
#include <cstring>

namespace testfx {

inline uint32_t bitsOf(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

inline uint64_t bitsOf(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

}  // namespace testfx
