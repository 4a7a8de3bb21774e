// The kernels for x86_64's SSE2, the baseline every such processor runs: two doubles a register,
// 16 registers, no fused multiply-add.
#if defined(__x86_64__)

#include <emmintrin.h>

#include "run_sums_pairs.h"

namespace splice {

namespace {

struct Sse2 {
    using Pair = __m128d;
    static Pair zero() { return _mm_setzero_pd(); }
    static Pair load(const double* p) { return _mm_loadu_pd(p); }
    template <int N>
    static void loadOverlapping(const double* p, Pair (&x)[N]) {
        pairs::loadEach<Sse2>(p, x);
    }
    template <int N>
    static void loadConsecutive(const double* p, Pair (&x)[N]) {
        pairs::loadEach<Sse2>(p, x, 2);
    }
    static void store(double* p, Pair v) { _mm_storeu_pd(p, v); }
    static Pair add(Pair a, Pair b) { return _mm_add_pd(a, b); }
    static Pair mul(Pair a, Pair b) { return _mm_mul_pd(a, b); }
    static Pair mulAdd(Pair acc, Pair a, Pair b) { return _mm_add_pd(acc, _mm_mul_pd(a, b)); }
    static Pair div(Pair a, Pair b) { return _mm_div_pd(a, b); }
    static Pair sqrt(Pair a) { return _mm_sqrt_pd(a); }
    static Pair splat(double x) { return _mm_set1_pd(x); }
    static double sumOfPair(Pair a) { return _mm_cvtsd_f64(_mm_add_sd(a, _mm_unpackhi_pd(a, a))); }
    static void storeFloats(float* p, Pair a) {
        _mm_storel_pi(reinterpret_cast<__m64*>(p), _mm_cvtpd_ps(a));
    }
};

// Eight sums, six pairs of samples and the reference: 16 registers.
constexpr Kernels kSse2 = pairs::kernels<Sse2, 4, 8>("sse2", plain::gather);

}  // namespace

const Kernels& sse2Kernels() { return kSse2; }

}  // namespace splice

#endif
