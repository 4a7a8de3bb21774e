#include "velmorax.h"

#include "velmorax_version.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// Voice ratios stay where the voice's splice distances are designed to work.
constexpr float kMinRatio = PitchVoice::kMinRatio;
constexpr float kMaxRatio = PitchVoice::kMaxRatio;
constexpr float kGateThreshold = 0.0025f;  // envelope level above which the wet path opens
constexpr float kSilenceFloor = 1e-20f;    // filter output below this counts as silence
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

// Each voice's role is the row at its index, so that its ratio, level and switch come from one
// row, and the rows agree with their names: a down voice has a "sub" level and ratios below 1,
// an up voice an "up" level and ratios above, the ratios rise in voice order, and no two voices
// share a level or a switch. A row out of place must not compile.
constexpr bool rolesFollowTheVoices() {
    using V = Velmorax;
    const V::VoiceRole* roles = V::kVoiceRoles;
    for (int32_t v = 0; v < V::kNumVoices; ++v) {
        const V::VoiceRole& role = roles[v];
        const bool upLevel = role.level == V::kUp1 || role.level == V::kUp2;
        const bool downLevel = role.level == V::kSub1 || role.level == V::kSub2;
        const bool upRatios = role.ratio > 1.0f && role.secondRatio > 1.0f;
        const bool downRatios = role.ratio < 1.0f && role.secondRatio < 1.0f;
        if (role.voice != v || !(role.up ? upLevel && upRatios : downLevel && downRatios)) {
            return false;
        }
        for (int32_t u = 0; u < v; ++u) {
            if (!(roles[u].ratio < role.ratio) || roles[u].level == role.level) return false;
            if (role.intervalSwitch != V::kNumParams &&
                roles[u].intervalSwitch == role.intervalSwitch) {
                return false;
            }
        }
    }
    return true;
}
static_assert(rolesFollowTheVoices(), "one role per voice, in the order of Velmorax::Voice");

// A non-finite host sample would stay in the rings, the envelope and the filter state and
// silence the wet path until the next reset; it enters them as silence instead.
float finiteOrZero(float x) { return std::isfinite(x) ? x : 0.0f; }

// Whether every sample is a zero of either sign: the bits but the sign, or'ed, in a loop
// without branches that the compiler runs several samples at a time.
bool allZero(const float* x, int32_t n) {
    uint32_t bits = 0;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t b;
        std::memcpy(&b, &x[i], sizeof b);
        bits |= b << 1;
    }
    return bits == 0;
}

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

// The four voices' ratios and the mode from the parameters' plain values.
void Velmorax::voiceSettings(const float plain[kNumParams], float ratios[kNumVoices], bool& tight) {
    const float cents = plain[kDetune];
    const float down = std::exp2(cents / -1200.0f);
    const float up = std::exp2(cents / 1200.0f);
    tight = std::lround(plain[kMode]) > 0;
    for (const VoiceRole& role : kVoiceRoles) {
        const bool second =
            role.intervalSwitch != kNumParams && choiceIsSecond(plain[role.intervalSwitch]);
        ratios[role.voice] =
            limitRatio((second ? role.secondRatio : role.ratio) * (role.up ? up : down));
    }
}

void Velmorax::updateVoices() {
    float plain[kNumParams];
    for (int32_t k = 0; k < kNumParams; ++k) plain[k] = plainValue(k);
    float ratios[kNumVoices];
    bool tight = false;
    voiceSettings(plain, ratios, tight);
    for (int32_t v = 0; v < kNumVoices; ++v) {
        voices.voices[v].setRatio(ratios[v]);
        voices.voices[v].setTight(tight);
    }
}

// 1.5 * (p / 100)^1.5: the same curve for the dry level and the four voice levels.
float Velmorax::levelTarget(float percent) {
    const float a = percent * 0.01f;
    return a * std::sqrt(a) * 1.5f;
}

const Velmorax::BlockSettings& Velmorax::blockSettings() {
    // Every cell, not only those read below: a cell is a 32-bit load, far cheaper than telling
    // which ones matter.
    bool same = settingsRate == sampleRate;
    float values[kNumParams];
    uint32_t cells[kNumParams];
    for (int32_t k = 0; k < kNumParams; ++k) {
        values[k] = cellValue(k);
        std::memcpy(&cells[k], &values[k], sizeof values[k]);
        same = same && cells[k] == settingsCells[k];
    }
    if (same) return settings;
    std::memcpy(settingsCells, cells, sizeof cells);
    settingsRate = sampleRate;

    // From the cells as read above, not read again: a host thread may write them meanwhile, and
    // settings computed from later values than those they are filed under would stay in use
    // after the cells return to those values.
    float plain[kNumParams];
    for (int32_t k = 0; k < kNumParams; ++k) plain[k] = param(k).toPlain(values[k]);
    BlockSettings& s = settings;
    voiceSettings(plain, s.ratios, s.tight);
    for (int32_t k = 0; k < kNumLevels; ++k) s.targets[k] = levelTarget(plain[levelParameter(k)]);
    s.gain = std::pow(10.0f, plain[kOut] / 20.0f);
    s.cutoff = plain[kFilter];
    const float attack = plain[kAttack];
    const float attackMs = attack * 0.01f * attack * 0.01f * 1500.0f + 3.0f;
    s.gateAttack = onePole(sampleRate, attackMs * 0.001f);
    s.gateRelease = onePole(sampleRate, 0.03f);
    s.levelSmoothing = onePole(sampleRate, 0.015f);
    s.envelopeAttack = onePole(sampleRate, 0.001f);
    s.envelopeRelease = onePole(sampleRate, 0.12f);
    return s;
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
    lowPass.clearState();
    lowPass.forgetCutoff();  // the next block redesigns the filter
    envelope = 0.0f;
    gate = 0.0f;
    // The levels start at their targets: a new program does not fade in.
    for (int32_t k = 0; k < kNumLevels; ++k) levels[k] = levelTarget(plainValue(levelParameter(k)));
}

void Velmorax::process(mpc::ProcessContext& context) {
    const BlockSettings& set = blockSettings();
    for (int32_t v = 0; v < kNumVoices; ++v) {
        voices.voices[v].setRatio(set.ratios[v]);
        voices.voices[v].setTight(set.tight);
    }
    lowPass.setCutoff(set.cutoff, sampleRate);
    if (context.numFrames < 1) return;  // the per-block state above is updated all the same

    const float* inLeft = context.inputs[0];
    const float* inRight = context.numInputs >= 2 ? context.inputs[1] : context.inputs[0];
    float* outLeft = context.outputs != nullptr ? context.outputs[0] : nullptr;
    float* outRight = outLeft;
    if (context.outputs != nullptr && context.numOutputs >= 2) outRight = context.outputs[1];
    // A host may pass a null channel; only real buffers are written, and a shared buffer once.
    const bool writeRight = outRight != nullptr && outRight != outLeft;

    // Per-sample steps that only change per block.
    const float envelopeRise = 1.0f - set.envelopeAttack, envelopeFall = 1.0f - set.envelopeRelease;
    const float levelStep = 1.0f - set.levelSmoothing;
    const float gateRise = 1.0f - set.gateAttack, gateFall = 1.0f - set.gateRelease;
    const float* targets = set.targets;
    const float gain = set.gain;
    // Levels that the smoothing step leaves where they are stay there all block: on most blocks
    // none moves, and the step is skipped.
    bool levelsMove = false;
    for (int32_t j = 0; j < kNumLevels; ++j) {
        levelsMove = levelsMove || levels[j] + (targets[j] - levels[j]) * levelStep != levels[j];
    }
    // The chain's state lives in locals for the block, where the compiler can keep it in
    // registers.
    float env = envelope, gateGain = gate;
    LowPass filter = lowPass;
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
        for (int32_t i = 0; i < frames; ++i) {
            mono[i] = (finiteOrZero(chunkLeft[i]) + finiteOrZero(chunkRight[i])) * 0.5f;
        }
        float voiced[kChunkFrames][kNumVoices];
        voices.process(kernels_, mono, voiced, frames);
        // Silent voices into a filter without state: the filter's output is +0 throughout and its
        // state stays +0, so the wet signal is +0 whatever the gate.
        const bool wetSilent = filter.settled() && allZero(&voiced[0][0], frames * kNumVoices);
        // On silent input an envelope and a closed gate that one step leaves where they are stay
        // there: at 0, or where the step's product is too small for a normal float and flushes.
        const bool gateAsleep =
            wetSilent && !(env > kGateThreshold) && env + (0.0f - env) * envelopeFall == env &&
            gateGain + (0.0f - gateGain) * gateFall == gateGain && allZero(mono, frames);

        float unclippedLeft[kChunkFrames], unclippedRight[kChunkFrames];
        auto chainSamples = [&](auto silent) {
            constexpr bool kSilent = decltype(silent)::value;
            for (int32_t i = 0; i < frames; ++i) {
                if (!kSilent || !gateAsleep) {
                    const float rectified = std::fabs(mono[i]);
                    env = env + (rectified - env) * (rectified > env ? envelopeRise : envelopeFall);
                }
                if (levelsMove) {
                    for (int32_t j = 0; j < kNumLevels; ++j)
                        level[j] += (targets[j] - level[j]) * levelStep;
                }
                if (!kSilent || !gateAsleep) {
                    const bool open = env > kGateThreshold;
                    gateGain += ((open ? 1.0f : 0.0f) - gateGain) * (open ? gateRise : gateFall);
                }
                float wet = 0.0f;
                if (!kSilent) {
                    float s = 0.0f;
                    for (int32_t v = 0; v < kNumVoices; ++v)
                        s = s + voiced[i][v] * level[voiceLevel(static_cast<Voice>(v))];
                    const float y = filter.process(s);
                    wet = (std::fabs(y) < kSilenceFloor ? 0.0f : y) * gateGain;
                }
                const float dry = level[kDryLevel];
                unclippedLeft[i] = gain * (chunkLeft[i] * dry + wet);
                unclippedRight[i] = gain * (chunkRight[i] * dry + wet);
            }
        };
        if (wetSilent) {
            chainSamples(std::true_type{});
            filter.clearState();
        } else {
            chainSamples(std::false_type{});
        }
        // The clipper last, over the chunk: its tanh would otherwise push the chain's state out of
        // registers on every sample, and over a chunk it takes several samples at a time.
        static_assert(kChunkFrames <= kSoftClipBlock, "the clipper takes a whole chunk");
        if (outLeft != nullptr) {
            softClipBlock(unclippedLeft, outLeft + first, frames, kernels_.tanhBlock);
        }
        if (writeRight) softClipBlock(unclippedRight, outRight + first, frames, kernels_.tanhBlock);
    }
    envelope = env, gate = gateGain;
    lowPass.takeState(filter);
    for (int32_t j = 0; j < kNumLevels; ++j) levels[j] = level[j];
}

float Velmorax::outputScale() { return kOutputScale; }
