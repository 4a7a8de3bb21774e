/*
 * Checks the splice kernels of every kernel set that can run here against plain scalar code,
 * mostly bit for bit. Floating-point sums depend on the order of additions, so laneSum spells out
 * the one order all sets must share. The first three tests take the sums, the normalising step and
 * the ring gathering one at a time. The last runs the whole lag search against plainBestLag, which
 * rebuilds the scoring from laneSum. The random generators have fixed seeds, so every run sees the
 * same data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "float_bits.h"
#include "kernel_set.h"
#include "run_sums.h"
#include "splice_search.h"

namespace {

using testfx::bitsOf;

// Widened floats spread over forty octaves, so that another order of additions shows in the bits.
std::vector<double> spreadSamples(std::mt19937& rng, int32_t n) {
    std::vector<double> out(n);
    for (double& x : out) {
        // The shift leaves 24 random bits, which a float holds exactly, and scaling maps them onto
        // -1 up to just below 1: 0 gives -1 and 8388608 gives 0. The next line scales by a power
        // of two from 2^-20 to 2^19, which loses no bits either.
        const float unit = static_cast<float>(rng() >> 8) * (2.0f / 16777216.0f) - 1.0f;
        x = static_cast<double>(std::ldexp(unit, static_cast<int>(rng() % 40) - 20));
    }
    return out;
}

// Works on its own copy. The results serve as energies, which must not be negative because a
// square root is taken of them.
std::vector<double> squaresOf(std::vector<double> x) {
    for (double& v : x) v *= v;
    return x;
}

// Product k into lane k % 4, lanes combined as (0 + 2) + (1 + 3); or one running sum.
double laneSum(const std::vector<double>& a, const std::vector<double>& b, int lanes) {
    double lane[4] = {};
    // With six products, lane 0 holds p0 + p4, lane 1 p1 + p5, lane 2 p2 and lane 3 p3. The inputs
    // are widened floats, so each product fits a double exactly and just the additions round; a
    // fused multiply-add therefore gives the same bits. Empty input gives 0.
    for (size_t k = 0; k < a.size(); ++k) lane[k % lanes] += a[k] * b[k];
    return lanes == 1 ? lane[0] : (lane[0] + lane[2]) + (lane[1] + lane[3]);
}

// Every set, every tail length, and run counts that need every pass width and the chains left
// over after the widest passes.
TEST(SpliceSums, FollowTheFourLaneOrderBitForBit) {
    // The length modulo 3 picks the run count. As 3 shares no factor with the powers of two used
    // as vector widths, each count still meets every tail length. No count may exceed kBatchRuns,
    // the size of the result arrays.
    constexpr int32_t kRunCounts[] = {splice::kBatchRuns, 7, 21};
    for (const KernelSet& set : runnableKernelSets()) {
        const splice::Kernels* kernels = set.sums;
        std::mt19937 rng(5);
        int32_t lengthsWhereOrderShows = 0;
        for (int32_t n = 0; n <= 300; ++n) {
            const int32_t runs = kRunCounts[n % 3];
            // Kernels may read whole vectors past n, up to this length. The window is filled with
            // zeros there, but the candidates hold noise, which must not leak into the energies.
            // The last run starts at runs - 1, hence the candidate length below.
            const int32_t padded = splice::paddedLength(n);
            std::vector<double> ref = spreadSamples(rng, n),
                                cand = spreadSamples(rng, padded + runs - 1);
            ref.resize(padded, 0.0);
            double cross[splice::kBatchRuns], energy[splice::kBatchRuns];
            splice::runSums(*kernels, ref.data(), cand.data(), n, runs, cross, energy);
            const std::vector<double> window(ref.begin(), ref.begin() + n);
            for (int32_t i = 0; i < runs; ++i) {
                const std::vector<double> run(cand.begin() + i, cand.begin() + i + n);
                SCOPED_TRACE(::testing::Message() << kernels->name << " " << n << " run " << i);
                ASSERT_EQ(bitsOf(cross[i]), bitsOf(laneSum(window, run, 4)));
                ASSERT_EQ(bitsOf(energy[i]), bitsOf(laneSum(run, run, 4)));
                // Counts the lengths at which a single running sum gives other bits than the
                // lanes, looking at the first run of each length.
                if (i == 0 && bitsOf(cross[i]) != bitsOf(laneSum(window, run, 1)))
                    ++lengthsWhereOrderShows;
            }
            ASSERT_EQ(bitsOf(splice::energyOf(*kernels, ref.data(), n)),
                      bitsOf(laneSum(window, window, 4)))
                << kernels->name << " " << n;
        }
        // The data can tell one order of additions from another, so the checks above have teeth.
        EXPECT_GT(lengthsWhereOrderShows, 200) << kernels->name;
    }
}

TEST(SpliceSums, NormaliseRoundsLikeTheScalarFormula) {
    std::mt19937 rng(13);
    // Seven values leave a remainder after passes of two or four, so the tail handling is tested
    // too.
    const std::vector<double> cross = spreadSamples(rng, 7),
                              energy = squaresOf(spreadSamples(rng, 7));
    const double refEnergy = 3.25;
    for (const KernelSet& set : runnableKernelSets()) {
        const splice::Kernels* kernels = set.sums;
        float rho[7];
        kernels->normalise(refEnergy, cross.data(), energy.data(), 7, rho);
        for (int32_t i = 0; i < 7; ++i) {
            // The arithmetic is done in double and narrowed to float once, at the end. The two
            // small constants keep the root above zero even for silence.
            const float expected =
                static_cast<float>(cross[i] / std::sqrt(refEnergy * (1e-9 + energy[i]) + 1e-12));
            EXPECT_EQ(bitsOf(rho[i]), bitsOf(expected)) << kernels->name << " " << i;
        }
    }
}

// Every stride the search uses: 2 at 44.1 and 48 kHz, 4 and 8 at the higher rates, whose rings
// are two and four times as long.
TEST(SpliceSums, GatherTakesEveryStrideSampleAcrossTheWrap) {
    constexpr int32_t kSize = 32768;
    std::vector<float> ring(kSize);
    // Each sample encodes its own index, so a wrong position shows as a wrong value. Cases with a
    // smaller ring use the front part of this one, and wrapping too late would pick up a value
    // from beyond it.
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
    for (const KernelSet& set : runnableKernelSets()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << set.name << ": " << c.why);
            // One extra cell holds -1, a value that no ring sample has, to catch a write past the
            // end.
            std::vector<double> out(c.n + 1, -1.0);
            set.sums->gather(ring.data(), c.size - 1, c.start, c.stride, c.n, out.data());
            for (int32_t k = 0; k < c.n; ++k) {
                // The mask works because ring sizes are powers of two, and it also wraps negative
                // positions: -7 & 8191 is 8185. From there, stride 2 reads 8185, 8187, 8189, 8191,
                // 1 and 3.
                EXPECT_EQ(out[k], ring[(c.start + c.stride * k) & (c.size - 1)]) << "k " << k;
            }
            EXPECT_EQ(out[c.n], -1.0) << "writes nothing beyond n";
        }
    }
}

// The scoring read plainly: every sample through the ring mask, each lag's sums in the lane order.
int32_t plainBestLag(const splice::Span& span) {
    auto at = [&](int32_t i) { return static_cast<double>(span.ring[i & span.ringMask]); };
    auto laned = [&](int32_t a, int32_t b) {
        std::vector<double> x, y;
        for (int32_t k = 0; k < span.products; ++k) {
            x.push_back(at(a + span.stride * k));
            y.push_back(at(b + span.stride * k));
        }
        return laneSum(x, y, 4);
    };
    const double refEnergy = laned(span.refStart, span.refStart);
    // Lower than any score can be: the correlation stays near -1 to 1 and the penalty is at most
    // 0.02 while the lag is within range, so the first lag always replaces it.
    float best = -2.0f;
    int32_t bestLag = 0;
    for (int32_t lag = span.firstLag; lag <= span.lastLag; lag += span.stride) {
        // A positive lag starts earlier in the ring. The result may be negative, which the mask in
        // at() wraps.
        const int32_t start = span.lagZeroStart - lag;
        const double energy = 1e-9 + laned(start, start);
        const float rho =
            static_cast<float>(laned(span.refStart, start) / std::sqrt(refEnergy * energy + 1e-12));
        // The penalty grows with distance from lag 0: with a range of 340, lag 170 costs 0.01 and
        // lag 340 costs 0.02.
        const float score =
            rho + (std::fabs(static_cast<float>(lag)) * -0.02f) / static_cast<float>(span.range);
        // The strict comparison keeps the lowest lag on a tie, and the search must settle ties the
        // same way.
        if (score > best) {
            best = score;
            bestLag = lag;
        }
    }
    return bestLag;
}

// Noise everywhere, or a silent window (zeros of both signs) among noisy candidates, whose outcome
// the search takes without the sums: lag 0 where it is scored, else the scored lag nearest it.
TEST(SpliceSearch, BestLagMatchesThePlainScoring) {
    const struct {
        int32_t stride, products, range, firstLag, lastLag;
        const char* why;
    } cases[] = {
        {2, 100, 340, -340, 340, "the whole Smooth range"},
        {2, 150, 280, -252, 280, "Tight, the lowest lags out of bounds"},
        {2, 161, 340, 40, 340, "only positive lags, an odd count"},
        {2, 63, 340, -340, -30, "only negative lags"},
        {2, 160, 340, -2, -2, "a single lag"},
        {4, 150, 680, -680, 680, "scale 2"},
        {8, 97, 2720, -1000, 1000, "scale 4"},
    };
    std::mt19937 rng(17);
    for (const auto& c : cases) {
        // 2048 times a stride of 2, 4 or 8 is a power of two, as the ring mask requires.
        const int32_t size = 2048 * c.stride;
        std::vector<float> ring(size);
        for (float& x : ring) x = static_cast<float>(spreadSamples(rng, 1)[0]);
        // The span points into ring, so the zeros written further down are seen through this same
        // span; ring must not be resized while it is in use.
        splice::Span span{ring.data(),
                          size - 1,
                          c.stride,
                          c.products,
                          static_cast<int32_t>(rng() % size),
                          static_cast<int32_t>(rng() % size),
                          c.firstLag,
                          c.lastLag,
                          c.range};
        const KernelSets sets = runnableKernelSets();
        const int32_t plain = plainBestLag(span);
        for (const KernelSet& set : sets) {
            EXPECT_EQ(splice::bestLag(span, *set.sums), plain) << set.name << ": " << c.why;
        }
        // Silences the reference window alone. Every cross sum is then a zero of either sign, so
        // the penalty by itself decides the winner.
        for (int32_t k = 0; k < c.products; ++k) {
            ring[(span.refStart + c.stride * k) & (size - 1)] = k % 3 == 0 ? -0.0f : 0.0f;
        }
        const int32_t silent = plainBestLag(span);
        for (const KernelSet& set : sets) {
            EXPECT_EQ(splice::bestLag(span, *set.sums), silent)
                << set.name << ": " << c.why << ", silent window";
        }
        // Checks the plain scoring itself, not just agreement with it: lags 40 to 340 give 40,
        // -340 to -30 give -30, and a range that spans 0 gives 0.
        EXPECT_EQ(silent, c.firstLag > 0 ? c.firstLag : c.lastLag < 0 ? c.lastLag : 0) << c.why;
    }
}

}  // namespace
