// Four ASCII characters packed into a 32-bit number, the first in the most significant byte:
// unique identifiers and request codes.
#pragma once

#include <cstdint>

constexpr int32_t fourCharCode(const char (&s)[5]) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(s[3])));
}
