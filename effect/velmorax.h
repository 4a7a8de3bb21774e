// Velmorax: four pitch-shifted voices under and over the dry signal, low-passed, gated, mixed,
// soft-clipped and scaled.
#pragma once

#include <cstdint>

#include "../framework/plugin.h"
#include "low_pass.h"
#include "soft_clip.h"
#include "voice_bank.h"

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

    // The voices: two octaves down, one octave or a fourth down, one octave or a fifth up, two
    // octaves up.
    static constexpr int32_t kNumVoices = VoiceBank::kVoices;
    // The smoothed levels: the dry signal's first, then one per voice in voice order.
    static constexpr int32_t kNumLevels = 1 + kNumVoices;
    static constexpr int32_t kDryLevel = 0;
    static constexpr int32_t voiceLevel(int32_t voice) { return 1 + voice; }
    // The parameter that drives each level, by name: inserting a parameter cannot move a voice
    // onto another's level.
    static constexpr Param kLevelParameters[kNumLevels] = {kDry, kSub2, kSub1, kUp1, kUp2};
    static constexpr int32_t levelParameter(int32_t level) { return kLevelParameters[level]; }

    Velmorax();

    void prepare(double sampleRate, int32_t maxBlockSize) override;
    void reset() override;
    void process(mpc::ProcessContext& context) override;
    float outputScale() override;

    // Ratios and mode of the four voices from the current parameters; clears nothing.
    void updateVoices();

    float sampleRate = 44100.0f;
    VoiceBank voices;  // in the order of their levels
    float levels[kNumLevels] = {};
    LowPass lowPass;
    float lastCutoff = -1.0f;
    float envelope = 0.0f;
    float gate = 0.0f;

private:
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

    BlockSettings settings{};
    uint32_t settingsCells[kNumParams] = {};  // the cells' bits the settings were computed from
    float settingsRate = -1.0f;               // the rate they were computed at; -1: none yet
};

// Warns on the diagnostics line when the table does not hold exactly the sixteen parameters
// that the chain indexes.
void checkParameterCount(int32_t count);
