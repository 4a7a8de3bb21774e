// Velmorax: four pitch-shifted voices under and over the dry signal, low-passed, gated, mixed,
// soft-clipped and scaled.
#pragma once

#include <cstdint>

#include "../framework/plugin.h"
#include "kernel_set.h"
#include "low_pass.h"
#include "soft_clip.h"
#include "voice_bank.h"

struct VelmoraxInternals;

class Velmorax : public mpc::Plugin {
public:
    // Parameter indices, in declaration order: the host, the chunk and the chain all use them.
    enum Param : int32_t {
        kDry,
        kSub2,
        kSub1,
        kUp1,
        kUp2,
        kFilter,
        kAttack,
        kDetune,
        kMode,
        kOut,
        kFreeze,
        kFreezeMode,
        kRelease,
        kFreezeLevel,
        kUpInterval,
        kDownInterval,
        kNumParams
    };

    // The voices, in the order the bank runs them: two octaves down, one octave or a fourth
    // down, one octave or a fifth up, two octaves up. Ratios, levels and interval switches are
    // all keyed by them.
    enum Voice : int32_t { kTwoDown, kOneDown, kOneUp, kTwoUp, kNumVoices };
    static_assert(kNumVoices == VoiceBank::kVoices, "one bank voice per voice");

    // What belongs to each voice, by name: its level parameter, the switch that picks its second
    // interval (kNumParams for none) and its ratio at either choice before the detune, which
    // takes the up voices sharp and the down voices flat.
    struct VoiceRole {
        Voice voice;
        Param level;
        Param intervalSwitch;
        float ratio, secondRatio;
        bool up;
    };
    static constexpr VoiceRole kVoiceRoles[kNumVoices] = {
        {kTwoDown, kSub2, kNumParams, 0.25f, 0.25f, false},
        {kOneDown, kSub1, kDownInterval, 0.5f, 0.75f, false},
        {kOneUp, kUp1, kUpInterval, 2.0f, 1.5f, true},
        {kTwoUp, kUp2, kNumParams, 4.0f, 4.0f, true},
    };

    // The smoothed levels: the dry signal's first, then one per voice in voice order.
    static constexpr int32_t kNumLevels = 1 + kNumVoices;
    static constexpr int32_t kDryLevel = 0;
    static constexpr int32_t voiceLevel(Voice voice) { return 1 + voice; }
    // The parameter that drives each level.
    static constexpr Param levelParameter(int32_t level) {
        return level == kDryLevel ? kDry : kVoiceRoles[level - 1].level;
    }

    Velmorax();

    void prepare(double sampleRate, int32_t maxBlockSize) override;
    void reset() override;
    void process(mpc::ProcessContext& context) override;
    float outputScale() override;

    // Ratios and mode of the four voices from the current parameters; clears nothing.
    void updateVoices();

private:
    friend struct VelmoraxInternals;  // the engine's tests

    float sampleRate = 44100.0f;
    VoiceBank voices;  // by Voice
    float levels[kNumLevels] = {};
    LowPass lowPass;
    float envelope = 0.0f;
    float gate = 0.0f;

    // In velmorax_parameters.cpp: the parameter table and the factory programs.
    void addParameterTable();
    void addFactoryPrograms();

    // What a block computes from the parameters and the rate alone, recomputed only when one of
    // them changed since the last block.
    struct BlockSettings {
        float ratios[kNumVoices];
        bool tight;
        float targets[kNumLevels];
        float gain;
        float cutoff;
        float gateAttack, gateRelease, levelSmoothing, envelopeAttack, envelopeRelease;
    };
    const BlockSettings& blockSettings();

    static void voiceSettings(const float plain[kNumParams], float ratios[kNumVoices], bool& tight);
    static float levelTarget(float percent);

    // The processor's widest kernels, chosen once for the instance's life.
    const KernelSet kernels_ = chosenKernelSet();

    BlockSettings settings{};
    uint32_t settingsCells[kNumParams] = {};  // the cells' bits the settings were computed from
    float settingsRate = -1.0f;               // the rate they were computed at; -1: none yet
};

// Warns on the diagnostics line when the table does not hold exactly the sixteen parameters
// that the chain indexes.
void checkParameterCount(int32_t count);
