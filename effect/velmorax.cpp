#include "velmorax.h"

#include "velmorax_version.h"

#include <algorithm>
#include <cmath>

namespace {

// Voice ratios stay where the voice's splice distances are designed to work.
constexpr float kMinRatio = PitchVoice::kMinRatio;
constexpr float kMaxRatio = PitchVoice::kMaxRatio;
constexpr float kGateThreshold = 0.0025f;  // envelope level above which the wet path opens
constexpr float kSilenceFloor = 1e-20f;    // filter output below this counts as silence
// A cutoff that moved less than this since the last design keeps the coefficients: a host's
// slider jitter does not redesign the filter every block.
constexpr float kRedesignHz = 0.5f;
// The clipper limits to 1.0 before this final scale, which leaves about 3 dB of headroom below
// full scale at the output.
constexpr float kOutputScale = 0.69984f;
// Frames the chain runs through the voices at a time (its scratch sits on the stack).
constexpr int32_t kChunkFrames = 128;

float limitRatio(float ratio) {
    if (ratio > kMaxRatio) ratio = kMaxRatio;
    if (ratio < kMinRatio) ratio = kMinRatio;
    return ratio;
}

// Coefficient of a one-pole smoother with time constant seconds.
float onePole(float sampleRate, float seconds) { return std::exp(-1.0f / (sampleRate * seconds)); }

// The voices' distances fit 44.1 and 48 kHz and stay short enough down to 32 kHz. From
// kDoubleScaleRate they are twice as long and from kQuadrupleScaleRate four times, so that 88.2
// and 96 kHz, and 176.4 and 192 kHz, keep the base rates' timing, and 64 and 128 kHz that of
// 32 kHz (at 64 kHz unscaled, splices would already be too short for the lowest bass notes).
constexpr float kDoubleScaleRate = 64000.0f;
constexpr float kQuadrupleScaleRate = 128000.0f;
// The tail at scale 1; at a higher scale the voices ring out that many times as long.
constexpr int32_t kBaseTailSize = 4096;

int32_t voiceScale(float sampleRate) {
    static_assert(VoiceRing::kMaxScale == 4, "the ring holds the largest scale");
    if (sampleRate >= kQuadrupleScaleRate) return 4;
    if (sampleRate >= kDoubleScaleRate) return 2;
    return 1;
}

bool choiceIsSecond(float plain) { return std::lround(plain) == 1; }

// A non-finite host sample would stay in the rings, the envelope and the filter state and
// silence the wet path until the next reset; it enters them as silence instead.
float finiteOrZero(float x) { return std::isfinite(x) ? x : 0.0f; }

}  // namespace

Velmorax::Velmorax() {
    setName("Velmorax");
    setVendor("KAVO318");
    setUniqueId(fourCharCode("Vlmx"));
    setVersion(kVelmoraxVersion);
    setInstrument(false);
    setNumInputs(2);
    setNumOutputs(2);
    setInitialDelay(0);
    setTailSize(kBaseTailSize);

    addParameterTable();
    checkParameterCount(numParams());
    addFactoryPrograms();
}

void Velmorax::updateVoices() {
    const float cents = plainValue(kDetune);
    const float down = std::exp2(cents / -1200.0f);
    const float up = std::exp2(cents / 1200.0f);
    const bool tight = std::lround(plainValue(kMode)) > 0;
    const float ratios[kNumVoices] = {
        0.25f * down,
        (choiceIsSecond(plainValue(kDownInterval)) ? 0.75f : 0.5f) * down,
        (choiceIsSecond(plainValue(kUpInterval)) ? 1.5f : 2.0f) * up,
        4.0f * up,
    };
    for (int32_t v = 0; v < kNumVoices; ++v) {
        voices.voices[v].setRatio(limitRatio(ratios[v]));
        voices.voices[v].setTight(tight);
    }
}

// 1.5 * (p / 100)^1.5: the same curve for the dry level and the four voice levels.
float Velmorax::levelTarget(int32_t index) const {
    const float a = plainValue(index) * 0.01f;
    return a * std::sqrt(a) * 1.5f;
}

// Second-order low-pass, quality factor 0.7071, in single precision. The state is kept, so a
// moving cutoff does not click.
void Velmorax::designLowPass(float cutoff) {
    lastCutoff = cutoff;
    const float limit = 0.45f * sampleRate;
    const float f = limit < cutoff ? limit : cutoff;
    const float omega = f * 6.2831855f / sampleRate;
    const float cs = std::cos(omega);
    const float alpha = std::sin(omega) / 1.4142f;
    const float a0 = 1.0f + alpha;
    b0 = (1.0f - cs) * 0.5f / a0;
    b1 = (1.0f - cs) / a0;
    b2 = (1.0f - cs) * 0.5f / a0;
    a1 = -2.0f * cs / a0;
    a2 = (1.0f - alpha) / a0;
}

void Velmorax::prepare(double rate, int32_t) {
    sampleRate = static_cast<float>(rate);
    const int32_t scale = voiceScale(sampleRate);
    voices.setScale(scale);
    // Hosts ask for the tail again after switching the plug-in on, which prepares it at a new
    // rate. Stored only when it changes: at the same rate a host may ask from another thread.
    if (tailSize() != kBaseTailSize * scale) setTailSize(kBaseTailSize * scale);
    reset();
}

void Velmorax::reset() {
    // The voices start from the current parameters' mode, not the last block's: after any reset
    // the instance sounds as a fresh one with the same settings.
    updateVoices();
    voices.clear();
    z1 = z2 = 0.0f;
    lastCutoff = -1.0f;  // the next block redesigns the filter
    envelope = 0.0f;
    gate = 0.0f;
    // The levels start at their targets: a new program does not fade in.
    for (int32_t k = 0; k < kNumLevels; ++k) levels[k] = levelTarget(levelParameter(k));
}

void Velmorax::process(mpc::ProcessContext& context) {
    updateVoices();
    float targets[kNumLevels];
    for (int32_t k = 0; k < kNumLevels; ++k) targets[k] = levelTarget(levelParameter(k));
    const float gain = std::pow(10.0f, plainValue(kOut) / 20.0f);

    const float cutoff = plainValue(kFilter);
    if (!(std::fabs(cutoff - lastCutoff) < kRedesignHz)) designLowPass(cutoff);

    const float attack = plainValue(kAttack);
    const float attackMs = attack * 0.01f * attack * 0.01f * 1500.0f + 3.0f;
    const float gateAttack = onePole(sampleRate, attackMs * 0.001f);
    const float gateRelease = onePole(sampleRate, 0.03f);
    const float levelSmoothing = onePole(sampleRate, 0.015f);
    const float envelopeAttack = onePole(sampleRate, 0.001f);
    const float envelopeRelease = onePole(sampleRate, 0.12f);
    if (context.numFrames < 1) return;  // the per-block state above is updated all the same

    const float* inLeft = context.inputs[0];
    const float* inRight = context.numInputs >= 2 ? context.inputs[1] : context.inputs[0];
    float* outLeft = context.outputs != nullptr ? context.outputs[0] : nullptr;
    float* outRight = outLeft;
    if (context.outputs != nullptr && context.numOutputs >= 2) outRight = context.outputs[1];
    // A host may pass a null channel; only real buffers are written, and a shared buffer once.
    const bool writeRight = outRight != nullptr && outRight != outLeft;

    // Per-sample steps that only change per block.
    const float envelopeRise = 1.0f - envelopeAttack, envelopeFall = 1.0f - envelopeRelease;
    const float levelStep = 1.0f - levelSmoothing;
    const float gateRise = 1.0f - gateAttack, gateFall = 1.0f - gateRelease;
    // Levels that the smoothing step leaves where they are stay there all block: on most blocks
    // none moves, and the step is skipped.
    bool levelsMove = false;
    for (int32_t j = 0; j < kNumLevels; ++j) {
        levelsMove = levelsMove || levels[j] + (targets[j] - levels[j]) * levelStep != levels[j];
    }
    // The chain's state lives in locals for the block, where the compiler can keep it in
    // registers.
    float env = envelope, gateGain = gate, y1 = z1, y2 = z2;
    const float c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
    float level[kNumLevels];
    for (int32_t j = 0; j < kNumLevels; ++j) level[j] = levels[j];

    // In chunks: the mono input of a chunk first, then the four voices over the whole chunk,
    // then the rest of the chain sample by sample. Every step computes what it did sample by
    // sample.
    for (int32_t first = 0; first < context.numFrames; first += kChunkFrames) {
        const int32_t frames = std::min(kChunkFrames, context.numFrames - first);
        // Both inputs are read before any output: the host may process in place.
        const float* chunkLeft = inLeft + first;
        const float* chunkRight = inRight + first;
        float mono[kChunkFrames];
        for (int32_t i = 0; i < frames; ++i) mono[i] = (finiteOrZero(chunkLeft[i]) + finiteOrZero(chunkRight[i])) * 0.5f;
        float voiced[kChunkFrames][kNumVoices];
        voices.process(mono, voiced, frames);

        float unclippedLeft[kChunkFrames], unclippedRight[kChunkFrames];
        for (int32_t i = 0; i < frames; ++i) {
            const float inL = chunkLeft[i];
            const float inR = chunkRight[i];
            const float m = mono[i];

            const float rectified = std::fabs(m);
            env = env + (rectified - env) * (rectified > env ? envelopeRise : envelopeFall);

            if (levelsMove) {
                for (int32_t j = 0; j < kNumLevels; ++j) level[j] += (targets[j] - level[j]) * levelStep;
            }

            const bool open = env > kGateThreshold;
            gateGain += ((open ? 1.0f : 0.0f) - gateGain) * (open ? gateRise : gateFall);

            float s = 0.0f;
            for (int32_t v = 0; v < kNumVoices; ++v) s = s + voiced[i][v] * level[voiceLevel(v)];

            const float y = c0 * s + y1;
            y1 = y2 + c1 * s - d1 * y;
            y2 = c2 * s - d2 * y;

            const float wet = (std::fabs(y) < kSilenceFloor ? 0.0f : y) * gateGain;
            const float dry = level[kDryLevel];
            unclippedLeft[i] = gain * (inL * dry + wet);
            unclippedRight[i] = gain * (inR * dry + wet);
        }
        // The clipper last, in a loop of its own: its library calls would otherwise push the
        // chain's state out of registers on every sample.
        for (int32_t i = 0; i < frames; ++i) {
            if (outLeft != nullptr) outLeft[first + i] = softClip(unclippedLeft[i]);
            if (writeRight) outRight[first + i] = softClip(unclippedRight[i]);
        }
    }
    envelope = env, gate = gateGain, z1 = y1, z2 = y2;
    for (int32_t j = 0; j < kNumLevels; ++j) levels[j] = level[j];
}

float Velmorax::outputScale() { return kOutputScale; }
