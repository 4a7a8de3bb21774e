#include "portable_tanh.h"

namespace {

// Beyond this tanh is nearer to 1 than to the float below 1 (that holds from about 9.011 on).
constexpr double kSaturated = 9.5;

// The argument is divided by this power of two before the series and doubled back afterwards.
constexpr int kHalvings = 6;

// expm1(r) for 0 <= r <= 9.5 / 32, by its Taylor series to r^12 (the next term is below 1e-15 of
// the result); 1/k! are folded by the compiler, so every target uses the same constants.
double expm1Small(double r) {
    double p = 1.0 / 479001600.0;  // 1/12!
    const double inverseFactorials[] = {1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0,
                                        1.0 / 40320.0,    1.0 / 5040.0,    1.0 / 720.0,
                                        1.0 / 120.0,      1.0 / 24.0,      1.0 / 6.0,
                                        1.0 / 2.0,        1.0};
    for (double c : inverseFactorials) p = c + r * p;
    return r * p;
}

}  // namespace

// tanh a = q / (q + 2) with q = expm1(2a), all in double and rounded to float once. expm1 keeps
// its relative accuracy near 0, where e^2a - 1 would cancel, and expm1(2r) = expm1(r)(expm1(r) + 2)
// doubles the argument without a subtraction. Each doubling at most doubles the relative error,
// so its relative error stays below 1e-13 before the one rounding to float.
float portableTanh(float x) {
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
