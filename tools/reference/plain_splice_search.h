// The splice search read plainly: every sample fetched through the ring mask, the sums kept in
// Lanes partial sums (1: running sums; 4: the engine's order, product k in lane k % 4, combined
// as (lane0 + lane2) + (lane1 + lane3)), every distance times the voice's scale and the offsets
// and lags stepping by twice the scale. The yardstick for the engine's search in the tests and
// the benchmark.
#pragma once

#include "pitch_voice.h"

// The spliceDelay that findSplice would set for this voice's state and ring.
template <int Lanes>
double plainSpliceDelay(const PitchVoice& v, const VoiceRing& ring);

extern template double plainSpliceDelay<1>(const PitchVoice& v, const VoiceRing& ring);
extern template double plainSpliceDelay<4>(const PitchVoice& v, const VoiceRing& ring);
