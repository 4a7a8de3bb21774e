#include "pitch_voice.h"

float PitchVoice::processSample(float input) { return input; }
void PitchVoice::findSplice() {}
void PitchVoice::clear() {}
