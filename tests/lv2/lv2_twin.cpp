#include "lv2_twin.h"

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>

#include <algorithm>
#include <string>

namespace twin {

const Velmorax& table() {
    static const Velmorax plugin;
    return plugin;
}

float normalizedOf(int32_t index, float plain) {
    return table().params()[static_cast<size_t>(index)].toNormalized(plain);
}

const lhost::Bundle& bundle() {
    static const lhost::Bundle loaded(VELMORAX_LV2_BUNDLE_PATH);
    return loaded;
}

Lv2Plugin::Lv2Plugin(double sampleRate, bool withUridMap) {
    for (int32_t i = 0; i < Velmorax::kNumParams; ++i)
        controls[i] = table().params()[static_cast<size_t>(i)].defaultValue;
    const LV2_Descriptor* descriptor = bundle().find(kUri);
    if (descriptor == nullptr || !instance.open(descriptor, sampleRate, withUridMap)) return;
    for (uint32_t i = 0; i < Velmorax::kNumParams; ++i)
        instance.connect(kFirstControlPort + i, &controls[i]);
}

float& Lv2Plugin::control(const std::string& symbol) {
    const auto& params = table().params();
    const auto found = std::find_if(params.begin(), params.end(),
                                    [&](const mpc::Parameter& p) { return p.id == symbol; });
    EXPECT_NE(found, params.end()) << "no control port " << symbol;
    return controls[found == params.end() ? 0 : found - params.begin()];
}

LV2_State_Status Lv2Plugin::applyPreset(int32_t program, const std::vector<uint8_t>& chunk) {
    return restoreWithPorts(chunk, table().programs()[static_cast<size_t>(program)].values.data());
}

LV2_State_Status Lv2Plugin::restoreWithPorts(const std::vector<uint8_t>& chunk,
                                             const float* values) {
    const LV2_State_Status status = restoreChunk(chunk);
    std::copy(values, values + Velmorax::kNumParams, controls);
    return status;
}

std::vector<uint8_t> Lv2Plugin::savedChunk() {
    std::vector<lhost::StateProperty> properties;
    EXPECT_EQ(instance.save(properties), LV2_STATE_SUCCESS);
    if (properties.size() != 1) return {};
    EXPECT_STREQ(instance.urids.unmap(properties[0].type), LV2_ATOM__Chunk);
    EXPECT_EQ(properties[0].flags, static_cast<uint32_t>(LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE));
    return properties[0].value;
}

LV2_State_Status Lv2Plugin::restoreChunk(const std::vector<uint8_t>& chunk) {
    const uint32_t key = instance.urids.map((std::string(kUri) + "#chunk").c_str());
    return instance.restore({{key, instance.urids.map(LV2_ATOM__Chunk), 0, chunk}});
}

void Lv2Plugin::processSlice(const Stereo& input, Stereo& output, size_t pos, uint32_t frames,
                             bool inPlace) {
    float* outL = output.left.data() + pos;
    float* outR = output.right.data() + pos;
    const float* inL = input.left.data() + pos;
    const float* inR = input.right.data() + pos;
    if (inPlace) {
        std::copy(inL, inL + frames, outL);
        std::copy(inR, inR + frames, outR);
    }
    instance.connect(0, inPlace ? outL : const_cast<float*>(inL));
    instance.connect(1, inPlace ? outR : const_cast<float*>(inR));
    instance.connect(2, outL);
    instance.connect(3, outR);
    instance.run(frames);
}

Stereo Lv2Plugin::render(const Stereo& input, const std::vector<int32_t>& blocks, bool inPlace) {
    Stereo output(input.frames());
    rely::forEachBlock(input.frames(), blocks, [&](size_t, size_t pos, int32_t frames) {
        processSlice(input, output, pos, static_cast<uint32_t>(frames), inPlace);
    });
    return output;
}

long firstDifference(vhost::Instance& vst, Lv2Plugin& lv2, const Stereo& input) {
    return rely::firstBitDifference(rely::render(vst, input, 512), lv2.render(input, {512}, false));
}

}  // namespace twin
