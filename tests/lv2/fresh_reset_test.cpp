// After any reset (switched off and on, a program change, a state load) both editions sound bit
// for bit as a fresh instance given the same parameters, whatever the instance played before and
// whichever mode, intervals and detune it played them with; at 96 and 192 kHz too, after a loud
// passage that filled the whole ring the voices use there.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "lv2_twin.h"

namespace {

using rely::Stereo;
using twin::Lv2Plugin;

struct Row {
    const char* name;
    int32_t index;    // the parameter the used instance played otherwise
    int32_t program;  // the setting after the reset
    float before;     // its plain value before
};

const Row kRows[] = {
    {"SmoothToTight", Velmorax::kMode, 14, 0.0f},
    {"TightToSmooth", Velmorax::kMode, 0, 1.0f},
    {"UpOctaveToFifth", Velmorax::kUpInterval, 16, 0.0f},
    {"DownOctaveToFourth", Velmorax::kDownInterval, 15, 0.0f},
    {"Detune0To22", Velmorax::kDetune, 12, 0.0f},
};

// The VST 2.x edition switched off and on, given a program, given a chunk; the LV2 edition
// deactivated and activated, given a state and its port values as real hosts do.
enum class Way { VstOffOn, VstProgram, VstChunk, Lv2OffOn, Lv2State };
const char* const kWayNames[] = {"VstOffOn", "VstProgram", "VstChunk", "Lv2OffOn", "Lv2State"};

struct Case {
    Row row;
    Way way;
    double rate;
};

std::string caseName(const Case& c) {
    return std::string(kWayNames[static_cast<int>(c.way)]) + "_" + c.row.name + "_" +
           std::to_string(static_cast<int>(c.rate));
}

void PrintTo(const Case& c, std::ostream* os) { *os << caseName(c); }

// The voices' ring holds 8192 samples per step of their scale: 1 below 64 kHz, 2 below 128 kHz,
// 4 above.
size_t ringInUse(double rate) { return rate >= 128000.0 ? 32768 : rate >= 64000.0 ? 16384 : 8192; }

float programValue(int32_t program, int32_t index) {
    const mpc::Program& p = twin::table().programs()[static_cast<size_t>(program)];
    return p.values[static_cast<size_t>(index)];
}

class FreshReset : public ::testing::TestWithParam<Case> {};

TEST_P(FreshReset, SoundsAsAFreshInstance) {
    const Case& c = GetParam();
    const Row& row = c.row;
    const int32_t block = 512;
    // Loud and longer than the ring, then the new input through the splices that follow.
    const Stereo loud = rely::musicSignal(ringInUse(c.rate) + 4096, c.rate, 0.9f, 20);
    const size_t frames =
        static_cast<size_t>(rely::scaled(static_cast<int>(ringInUse(c.rate) * 2)));
    const Stereo input = rely::musicSignal(frames, c.rate, 0.5f, 21);

    auto fresh = rely::openInstance();
    ASSERT_TRUE(fresh);
    fresh->dispatch(effSetProgram, 0, row.program);
    fresh->start(c.rate, block);
    const Stereo expected = rely::render(*fresh, input, block);
    ASSERT_GT(rely::rms(expected, 0, expected.frames()), 0.01);

    Stereo actual;
    const float after = programValue(row.program, row.index);
    if (c.way == Way::VstOffOn || c.way == Way::VstProgram || c.way == Way::VstChunk) {
        auto used = rely::openInstance();
        ASSERT_TRUE(used);
        used->dispatch(effSetProgram, 0, row.program);
        used->setParameter(row.index, twin::normalizedOf(row.index, row.before));
        used->start(c.rate, block);
        rely::render(*used, loud, block);
        if (c.way == Way::VstOffOn) {
            used->dispatch(effMainsChanged, 0, 0);
            used->setParameter(row.index, twin::normalizedOf(row.index, after));
            used->dispatch(effMainsChanged, 0, 1);
        } else if (c.way == Way::VstProgram) {
            used->dispatch(effSetProgram, 0, row.program);
        } else {
            std::vector<uint8_t> chunk = twin::programChunk(row.program);
            ASSERT_EQ(rely::loadChunk(*used, chunk), 1);
        }
        actual = rely::render(*used, input, block);
    } else {
        Lv2Plugin used(c.rate);
        ASSERT_TRUE(used.ok());
        const std::vector<float>& values =
            twin::table().programs()[static_cast<size_t>(row.program)].values;
        std::copy(values.begin(), values.end(), used.controls);
        used.controls[row.index] = row.before;
        used.instance.activate();
        used.render(loud, {block}, false);
        if (c.way == Way::Lv2OffOn) {
            used.instance.deactivate();
            used.controls[row.index] = after;
            used.instance.activate();
        } else {
            ASSERT_EQ(used.applyPreset(row.program, twin::programChunk(row.program)),
                      LV2_STATE_SUCCESS);
        }
        actual = used.render(input, {block}, false);
    }
    EXPECT_EQ(rely::firstBitDifference(expected, actual), -1);
}

std::vector<Case> cases() {
    std::vector<Case> out;
    for (double rate : {44100.0, 96000.0, 192000.0})
        for (Way way :
             {Way::VstOffOn, Way::VstProgram, Way::VstChunk, Way::Lv2OffOn, Way::Lv2State})
            for (const Row& row : kRows) out.push_back({row, way, rate});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Table, FreshReset, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return caseName(info.param);
                         });

}  // namespace
