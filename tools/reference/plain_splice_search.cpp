/*
 * Picks the delay a voice should jump to by comparing the sound at its present delay with the
 * sound around a delay one fixed offset away. The ratio sets how much is compared; each lag in
 * range is then scored by normalised correlation less a small charge for distance, and the best
 * one is added to the offset delay.
 */
#include "plain_splice_search.h"

#include <algorithm>
#include <cmath>

namespace {

template <int Lanes>
struct PartialSums {
    double lane[Lanes] = {};
    void add(int32_t k, double p) { lane[k % Lanes] += p; }
    double total() const {
        if constexpr (Lanes == 1) {
            return lane[0];
        } else {
            return (lane[0] + lane[2]) + (lane[1] + lane[3]);
        }
    }
};

}  // namespace

template <int Lanes>
double plainSpliceDelay(const PitchVoice& v, const VoiceRing& ring) {
    const int32_t k = v.scale();
    const double ratio = v.ratio();
    // The floor of 0.25 avoids dividing by zero at ratio 1. With k = 1, ratio 2 gives length 288
    // and win 576; ratio 0.5 gives 576, cut to 400, and win 200.
    double length = 288.0 * k / std::max(std::fabs(1.0 - ratio), 0.25);
    length = std::max(std::min(length, 400.0 * k), 48.0 * k);
    const int32_t c = static_cast<int32_t>(length);
    const int32_t win =
        static_cast<int32_t>(std::max(v.ratio() * static_cast<float>(c), 128.0f * k));
    const int32_t di = static_cast<int32_t>(v.heads.delay);
    const int32_t n = std::min(di - 40 * k, win);
    const int32_t count = n > 64 * k ? n : 64 * k;
    const int32_t r0 = ring.writeIndex() - di;
    const int32_t mask = VoiceRing::kBaseSize * k - 1;
    // Masking also wraps negative indices, provided the ring's size is a power of two.
    auto at = [&](int32_t i) { return static_cast<double>(ring.samples()[i & mask]); };
    const int32_t step = 2 * k;

    PartialSums<Lanes> refEnergy;
    for (int32_t j = 0; j < count; j += step) refEnergy.add(j / step, at(r0 + j) * at(r0 + j));
    const double eRef = refEnergy.total();

    const int32_t off = (v.tight() ? 512 : 1024) * k * (v.ratio() < 1.0f ? -1 : 1);
    const double g = v.heads.delay + off;
    const int32_t gi = static_cast<int32_t>(g);
    const int32_t range = (v.tight() ? 280 : 340) * k;
    // Below any real score: correlation is at least -1 and the charge at most 0.02. If every lag
    // is skipped, the result is g itself.
    float best = -2.0f;
    int32_t bestLag = 0;
    for (int32_t lag = -range; lag <= range; lag += step) {
        const int32_t d = gi + lag;
        // Keeps the compared stretch at least 8 * k samples behind the write index.
        if (d < count + 8 * k || d > 7592 * k) continue;
        const int32_t s0 = ring.writeIndex() - d;
        PartialSums<Lanes> r, e;
        for (int32_t j = 0; j < count; j += step) {
            r.add(j / step, at(r0 + j) * at(s0 + j));
            e.add(j / step, at(s0 + j) * at(s0 + j));
        }
        const double ec = 1e-9 + e.total();
        const float rho = static_cast<float>(r.total() / std::sqrt(eRef * ec + 1e-12));
        const float score =
            rho + (std::fabs(static_cast<float>(lag)) * -0.02f) / static_cast<float>(range);
        // On equal scores the earlier lag stays.
        if (score > best) {
            best = score;
            bestLag = lag;
        }
    }
    return g + bestLag;
}

template double plainSpliceDelay<1>(const PitchVoice& v, const VoiceRing& ring);
template double plainSpliceDelay<4>(const PitchVoice& v, const VoiceRing& ring);
