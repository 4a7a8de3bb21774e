#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "float_bits.h"
#include "kernel_set.h"
#include "portable_tanh.h"
#include "soft_clip.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// The spacing of floats at |y| (the subnormal spacing below the normal range).
double ulpAt(double y) { return std::ldexp(1.0, std::max(std::ilogb(y), -126) - 23); }

// The whole range is scanned by tools/bench/tanh_error; here every 4093rd float from 0 to
// infinity, which lands in every binade and all over the knee's 0 to 9.5.
TEST(PortableTanh, WithinOneUnitInTheLastPlace) {
    int64_t over = 0;
    for (uint64_t bits = 0; bits <= 0x7f800000u; bits += 4093) {
        float x;
        const uint32_t b = static_cast<uint32_t>(bits);
        std::memcpy(&x, &b, sizeof x);
        const double exact = std::tanh(static_cast<double>(x));
        const float got = portableTanh(x);
        if (std::fabs(got - exact) > ulpAt(exact) || portableTanh(-x) != -got) {
            if (++over <= 5) ADD_FAILURE() << x << ": " << got << ", tanh " << exact;
        }
    }
    EXPECT_EQ(over, 0);
}

TEST(PortableTanh, EdgesKeepTheirBits) {
    struct Row {
        float in, expected;
        const char* why;
    };
    const Row rows[] = {
        {0.0f, 0.0f, "zero"},
        {-0.0f, -0.0f, "negative zero keeps its sign"},
        {1e-30f, 1e-30f, "tanh x is x for tiny x"},
        {9.0f, 0.99999994f, "below 9.011 tanh is nearer the float below 1"},
        {9.5f, 1.0f, "saturated"},
        {kInf, 1.0f, "infinity"},
        {-kInf, -1.0f, "odd"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(testfx::bitsOf(portableTanh(row.in)), testfx::bitsOf(row.expected)) << row.why;
    EXPECT_TRUE(std::isnan(portableTanh(std::numeric_limits<float>::quiet_NaN())));
}

// The block forms take the same operations for several values at a time: every value of a scan
// across the whole float range, and the edge values, come out of every kernel set's as from the
// single forms.
TEST(PortableTanh, BlockFormsGiveTheBitsOfTheSingleForms) {
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1e-30f,
                                 -1e-30f,
                                 0.9f,
                                 -0.9f,
                                 0.9000001f,
                                 9.0f,
                                 9.5f,
                                 9.4999995f,
                                 kInf,
                                 -kInf,
                                 std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::denorm_min()};
    for (uint32_t bits = 0; bits < 0xFFFFFFFFu - 99991u; bits += 99991u) {
        float x;
        std::memcpy(&x, &bits, sizeof x);
        values.push_back(x);
    }
    for (const KernelSet& set : runnableKernelSets()) {
        for (size_t first = 0; first < values.size(); first += kSoftClipBlock) {
            const int32_t n =
                static_cast<int32_t>(std::min<size_t>(kSoftClipBlock, values.size() - first));
            float tanh[kSoftClipBlock], clipped[kSoftClipBlock];
            set.tanhBlock(values.data() + first, tanh, n);
            softClipBlock(values.data() + first, clipped, n, set.tanhBlock);
            for (int32_t i = 0; i < n; ++i) {
                const float x = values[first + i];
                ASSERT_EQ(testfx::bitsOf(tanh[i]), testfx::bitsOf(portableTanh(x)))
                    << set.name << " " << x;
                ASSERT_EQ(testfx::bitsOf(clipped[i]), testfx::bitsOf(softClip(x)))
                    << set.name << " " << x;
            }
        }
    }
}

}  // namespace
