// tanh_error [--stride N] [--threads N]
//
// Measures portableTanh against the double-precision tanh over every float from 0 to infinity
// (or every Nth with --stride): the worst error in units in the last place of the float result
// and where it occurs, how many results are not the correctly rounded one, how many differ from
// the system tanhf, and a hash of all result bits in order, which must be the same on every target.
// The soft clipper's knee only takes arguments from this range, and the function is odd.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "portable_tanh.h"

namespace {

constexpr uint32_t kInfinityBits = 0x7f800000u;
constexpr int kChunks = 256;  // fixed, so the hash does not depend on the thread count

float floatOf(uint32_t bits) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

uint32_t bitsOf(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The spacing of floats at |y| (the subnormal spacing below the normal range).
double ulpAt(double y) { return std::ldexp(1.0, std::max(std::ilogb(y), -126) - 23); }

struct Result {
    double worstUlp = 0.0;
    uint32_t worstBits = 0;
    uint64_t misrounded = 0;
    uint64_t overOneUlp = 0;
    uint64_t unlikeTanhf = 0;
    uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a of the result bits
    uint64_t count = 0;
};

void scan(uint32_t from, uint32_t to, uint32_t stride, Result& r) {
    for (uint64_t bits = from; bits < to; bits += stride) {
        const float x = floatOf(static_cast<uint32_t>(bits));
        const float got = portableTanh(x);
        const double exact = std::tanh(static_cast<double>(x));
        const double ulps = std::fabs(static_cast<double>(got) - exact) / ulpAt(exact);
        if (ulps > r.worstUlp) {
            r.worstUlp = ulps;
            r.worstBits = static_cast<uint32_t>(bits);
        }
        if (got != static_cast<float>(exact)) ++r.misrounded;
        if (ulps > 1.0) ++r.overOneUlp;
        if (got != std::tanh(x)) ++r.unlikeTanhf;
        const uint32_t out = bitsOf(got);
        for (int b = 0; b < 4; ++b) {
            r.hash ^= (out >> (8 * b)) & 0xffu;
            r.hash *= 0x100000001b3ull;
        }
        ++r.count;
    }
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t stride = 1;
    unsigned threads = 4;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const unsigned long value = std::strtoul(argv[i + 1], nullptr, 10);
        if (option == "--stride" && value > 0) {
            stride = static_cast<uint32_t>(value);
        } else if (option == "--threads" && value > 0) {
            threads = static_cast<unsigned>(value);
        } else {
            std::fprintf(stderr, "usage: tanh_error [--stride N] [--threads N]\n");
            return 2;
        }
    }
    if (argc % 2 == 0) {
        std::fprintf(stderr, "usage: tanh_error [--stride N] [--threads N]\n");
        return 2;
    }

    // Chunk boundaries on the stride's grid, so every stride sees the same arguments.
    const uint64_t steps = (kInfinityBits + 1ull + stride - 1) / stride;
    std::vector<Result> results(kChunks);
    std::atomic<int> nextChunk{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int c = nextChunk++; c < kChunks; c = nextChunk++) {
                const uint64_t from = steps * c / kChunks * stride;
                const uint64_t to =
                    std::min<uint64_t>(steps * (c + 1) / kChunks * stride, kInfinityBits + 1ull);
                scan(static_cast<uint32_t>(from), static_cast<uint32_t>(to), stride, results[c]);
            }
        });
    for (std::thread& t : pool) t.join();

    Result total;
    for (const Result& r : results) {
        if (r.worstUlp > total.worstUlp) {
            total.worstUlp = r.worstUlp;
            total.worstBits = r.worstBits;
        }
        total.misrounded += r.misrounded;
        total.overOneUlp += r.overOneUlp;
        total.unlikeTanhf += r.unlikeTanhf;
        total.count += r.count;
        for (int b = 0; b < 8; ++b) {
            total.hash ^= (r.hash >> (8 * b)) & 0xffu;
            total.hash *= 0x100000001b3ull;
        }
    }
    const float worst = floatOf(total.worstBits);
    std::printf("floats %llu (every %u from 0 to infinity)\n",
                static_cast<unsigned long long>(total.count), stride);
    std::printf("worst error %.9f ulp at %.9g (bits 0x%08x): got %.9g, tanh %.17g\n",
                total.worstUlp, worst, total.worstBits, portableTanh(worst),
                std::tanh(static_cast<double>(worst)));
    std::printf("not correctly rounded %llu, over one ulp %llu, unlike tanhf %llu\n",
                static_cast<unsigned long long>(total.misrounded),
                static_cast<unsigned long long>(total.overOneUlp),
                static_cast<unsigned long long>(total.unlikeTanhf));
    std::printf("result hash %016llx\n", static_cast<unsigned long long>(total.hash));
    return total.overOneUlp == 0 ? 0 : 1;
}
