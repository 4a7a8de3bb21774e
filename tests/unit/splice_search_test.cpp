#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "float_bits.h"
#include "run_sums.h"
#include "splice_search.h"

namespace {

using testfx::bitsOf;

// Widened floats spread over forty octaves, so that another order of additions shows in the bits.
std::vector<double> spreadSamples(std::mt19937& rng, int32_t n) {
    std::vector<double> out(n);
    for (double& x : out) {
        const float unit = static_cast<float>(rng() >> 8) * (2.0f / 16777216.0f) - 1.0f;
        x = static_cast<double>(std::ldexp(unit, static_cast<int>(rng() % 40) - 20));
    }
    return out;
}

std::vector<double> squaresOf(std::vector<double> x) {
    for (double& v : x) v *= v;
    return x;
}

// Product k into lane k % 4, lanes combined as (0 + 2) + (1 + 3); or one running sum.
double laneSum(const std::vector<double>& a, const std::vector<double>& b, int lanes) {
    double lane[4] = {};
    for (size_t k = 0; k < a.size(); ++k) lane[k % lanes] += a[k] * b[k];
    return lanes == 1 ? lane[0] : (lane[0] + lane[2]) + (lane[1] + lane[3]);
}

// Every kernel set this processor runs, the one runSums and accumulate choose among them.
std::vector<const splice::Kernels*> runnableKernels() {
    std::vector<const splice::Kernels*> sets = {&splice::plainKernels()};
#if defined(__aarch64__)
    sets.push_back(&splice::neonKernels());
#endif
#if defined(__x86_64__)
    sets.push_back(&splice::sse2Kernels());
    if (splice::avx2Usable()) sets.push_back(&splice::avx2Kernels());
#endif
    return sets;
}

// Every set, every tail length, and enough runs for every pass width, a second call of the kernels
// and chains left over after the widest passes.
TEST(SpliceSums, FollowTheFourLaneOrderBitForBit) {
    constexpr int32_t kRunCounts[] = {101, 7, 21};
    for (const splice::Kernels* kernels : runnableKernels()) {
        std::mt19937 rng(5);
        int32_t lengthsWhereOrderShows = 0;
        for (int32_t n = 0; n <= 300; ++n) {
            const int32_t runs = kRunCounts[n % 3];
            const std::vector<double> ref = spreadSamples(rng, n), cand = spreadSamples(rng, n + runs - 1);
            double cross[101], energy[101];
            splice::runSumsWith(*kernels, ref.data(), cand.data(), n, runs, cross, energy);
            for (int32_t i = 0; i < runs; ++i) {
                const std::vector<double> run(cand.begin() + i, cand.begin() + i + n);
                ASSERT_EQ(bitsOf(cross[i]), bitsOf(laneSum(ref, run, 4))) << kernels->name << " " << n << " run " << i;
                ASSERT_EQ(bitsOf(energy[i]), bitsOf(laneSum(run, run, 4))) << kernels->name << " " << n << " run " << i;
                if (i == 0 && bitsOf(cross[i]) != bitsOf(laneSum(ref, run, 1))) ++lengthsWhereOrderShows;
            }
            splice::LaneSums single;
            splice::accumulateWith(*kernels, single, ref.data(), cand.data(), n);
            ASSERT_EQ(bitsOf(splice::combine(single.cross)), bitsOf(cross[0])) << kernels->name << " " << n;
            ASSERT_EQ(bitsOf(splice::combine(single.energy)), bitsOf(energy[0])) << kernels->name << " " << n;
        }
        // The data can tell one order of additions from another, so the checks above have teeth.
        EXPECT_GT(lengthsWhereOrderShows, 200) << kernels->name;
    }
}

TEST(SpliceSums, RunsOfWholeLaneGroupsContinueOneSum) {
    std::mt19937 rng(9);
    for (int32_t n : {300, 513, 1031}) {
        const std::vector<double> ref = spreadSamples(rng, n), cand = spreadSamples(rng, n);
        splice::LaneSums whole, split;
        splice::accumulate(whole, ref.data(), cand.data(), n);
        for (int32_t k = 0; k < n; k += 200) {
            splice::accumulate(split, ref.data() + k, cand.data() + k, std::min(200, n - k));
        }
        EXPECT_EQ(bitsOf(splice::combine(split.cross)), bitsOf(splice::combine(whole.cross))) << n;
        EXPECT_EQ(bitsOf(splice::combine(split.energy)), bitsOf(splice::combine(whole.energy))) << n;
    }
}

TEST(SpliceSums, NormaliseRoundsLikeTheScalarFormula) {
    std::mt19937 rng(13);
    const std::vector<double> cross = spreadSamples(rng, 7), energy = squaresOf(spreadSamples(rng, 7));
    const double refEnergy = 3.25;
    for (const splice::Kernels* kernels : runnableKernels()) {
        float rho[7];
        kernels->normalise(refEnergy, cross.data(), energy.data(), 7, rho);
        for (int32_t i = 0; i < 7; ++i) {
            const float expected = static_cast<float>(cross[i] / std::sqrt(refEnergy * (1e-9 + energy[i]) + 1e-12));
            EXPECT_EQ(bitsOf(rho[i]), bitsOf(expected)) << kernels->name << " " << i;
        }
    }
}

// Every stride the search uses: 2 at 44.1 and 48 kHz, 4 and 8 at the higher rates, whose rings
// are two and four times as long.
TEST(SpliceSums, GatherTakesEveryStrideSampleAcrossTheWrap) {
    constexpr int32_t kSize = 32768;
    std::vector<float> ring(kSize);
    for (int32_t i = 0; i < kSize; ++i) ring[i] = static_cast<float>(i) + 0.5f;
    const struct {
        int32_t size;
        int32_t stride;
        int32_t start;
        int32_t n;
        const char* why;
    } cases[] = {
        {8192, 2, 100, 50, "inside the ring"},
        {8192, 2, 8180, 10, "even start: 8180 .. 8190, then 0 .. 6"},
        {8192, 2, 8185, 10, "odd start: 8185 .. 8191, then 1 .. 5"},
        {8192, 2, -7, 6, "negative start wraps first"},
        {8192, 2, 8191, 1, "last index alone"},
        {8192, 2, 0, 0, "nothing"},
        {16384, 4, 16380, 5, "stride 4 from the last aligned group: 16380, then 0 .. 12"},
        {16384, 4, 16383, 5, "stride 4 from the last index: 16383, then 3 .. 15"},
        {16384, 4, 8185, 10, "stride 4 where a ring of 8192 would wrap"},
        {32768, 8, 32761, 4, "stride 8: 32761, then 1, 9, 17"},
        {32768, 8, -20, 6, "stride 8, negative start"},
    };
    for (const auto& c : cases) {
        std::vector<double> out(c.n + 1, -1.0);
        splice::gather(ring.data(), c.size - 1, c.start, c.stride, c.n, out.data());
        for (int32_t k = 0; k < c.n; ++k) {
            EXPECT_EQ(out[k], ring[(c.start + c.stride * k) & (c.size - 1)]) << c.why << " k " << k;
        }
        EXPECT_EQ(out[c.n], -1.0) << c.why << ": writes nothing beyond n";
    }
}

}  // namespace
