// portableTanh's steps (tanhOne), and the same steps on several values side by side for the
// instruction sets with vectors of doubles (portable_tanh_pairs.cpp, portable_tanh_avx.cpp). The
// unnamed namespace keeps each file's copy compiled for its own set.
#pragma once

#include <cstdint>

namespace {

// Beyond this tanh is nearer to 1 than to the float below 1 (that holds from about 9.011 on).
constexpr double kSaturated = 9.5;

// The argument is divided by this power of two before the series and doubled back afterwards.
constexpr int kHalvings = 6;

// expm1(r) for 0 <= r <= 9.5 / 32, by its Taylor series to r^12 (the next term is below 1e-15 of
// the result); 1/k! are folded by the compiler, so every target uses the same constants.
constexpr double kLastTerm = 1.0 / 479001600.0;  // 1/12!
constexpr double kInverseFactorials[] = {
    1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0, 1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0,
    1.0 / 120.0,      1.0 / 24.0,      1.0 / 6.0,      1.0 / 2.0,     1.0};

double expm1Small(double r) {
    double p = kLastTerm;
    for (double c : kInverseFactorials) p = c + r * p;
    return r * p;
}

// tanh a = q / (q + 2) with q = expm1(2a), all in double and rounded to float once. expm1 keeps
// its relative accuracy near 0, where e^2a - 1 would cancel, and expm1(2r) = expm1(r)(expm1(r) + 2)
// doubles the argument without a subtraction. Each doubling at most doubles the relative error,
// so its relative error stays below 1e-13 before the one rounding to float.
inline float tanhOne(float x) {
    if (!(x < 0.0f || x > 0.0f)) return x;  // NaN and both zeros
    const double a = x < 0.0f ? -static_cast<double>(x) : static_cast<double>(x);
    double t = 1.0;
    if (a < kSaturated) {
        double q = expm1Small(a * (2.0 / (1 << kHalvings)));
        for (int k = 0; k < kHalvings; ++k) q = q * (q + 2.0);
        t = q / (q + 2.0);
    }
    return static_cast<float>(x < 0.0f ? -t : t);
}

// L values side by side in a vector V of doubles, each lane with the operations of portableTanh:
// every lane runs every step, the saturated and the unchanged values included, and the outcome
// is selected after. Vectors stay inside: the caller's instruction set decides their width.
template <class V, int L>
[[gnu::always_inline]] inline void tanhLanes(const float* x, float* out) {
    V v;
    for (int l = 0; l < L; ++l) v[l] = static_cast<double>(x[l]);
    const V a = v < 0.0 ? -v : v;
    const V zero = {};
    const auto below = a < kSaturated;
    const V r = (below ? a : zero + kSaturated) * (2.0 / (1 << kHalvings));
    V p = zero + kLastTerm;  // expm1Small, lane by lane
    for (double c : kInverseFactorials) p = c + r * p;
    V q = r * p;
    for (int k = 0; k < kHalvings; ++k) q = q * (q + 2.0);
    const V ratio = q / (q + 2.0);
    const V t = below ? ratio : zero + 1.0;
    const V signedT = v < 0.0 ? -t : t;
    for (int l = 0; l < L; ++l) {
        out[l] = x[l] < 0.0f || x[l] > 0.0f ? static_cast<float>(signedT[l]) : x[l];
    }
}

// The values before the first that is left over, L at a time.
template <class V, int L>
[[gnu::always_inline]] inline int32_t tanhInLanes(const float* x, float* out, int32_t n) {
    int32_t i = 0;
    for (; i + L <= n; i += L) tanhLanes<V, L>(x + i, out + i);
    return i;
}

}  // namespace
