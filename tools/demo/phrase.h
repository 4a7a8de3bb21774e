// The demo's input, made here from oscillators and envelopes so that no sample file is needed:
// a plucked bass line, then three sustained chords.
#pragma once

#include <vector>

namespace demo {

constexpr int kPhraseRate = 44100;

// Mono samples at kPhraseRate, peaks near -6 dBFS.
std::vector<float> makePhrase();

}  // namespace demo
