#include "portable_tanh.h"

#include "kernel_set.h"
#include "portable_tanh_lanes.h"

namespace {

double expm1Small(double r) {
    double p = kLastTerm;
    for (double c : kInverseFactorials) p = c + r * p;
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

void plainTanhBlock(const float* x, float* out, int32_t n) {
    for (int32_t i = 0; i < n; ++i) out[i] = portableTanh(x[i]);
}
