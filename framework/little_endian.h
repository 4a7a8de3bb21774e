// Little-endian, unaligned reads and writes of 32-bit fields, for the state chunk and anything
// else that crosses the host boundary as bytes. Floats travel as their IEEE 754 bit patterns.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace mpc {

inline void appendU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

inline void appendF32(std::vector<uint8_t>& out, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    appendU32(out, bits);
}

// p must address at least 4 readable bytes.
inline uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline float readF32(const uint8_t* p) {
    const uint32_t bits = readU32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

}  // namespace mpc
