/*
 * Runs one edition from the bundle with its ports bound to plain memory. The constructor resolves
 * symbols through portOf, connects the controls and the enable switch once, and records the audio
 * ports, which processSlice connects again for each block. A write to controls therefore reaches
 * the plug-in at its next run. State travels separately, as a single chunk property through
 * savedChunk and restoreChunk. The parameter table and the bundle are built on first use and
 * shared by all callers.
 */
#include "lv2_twin.h"

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>

#include <algorithm>
#include <map>
#include <string>

namespace twin {

const Velmorax& table() {
    static const Velmorax plugin;
    return plugin;
}

float normalizedOf(int32_t index, float plain) {
    return table().params()[static_cast<size_t>(index)].toNormalized(plain);
}

// Asks the stereo edition only; the answer stands for both as long as they expose the same
// parameters.
bool hasPort(int32_t index) {
    return portOf(kUri, table().params()[static_cast<size_t>(index)].id) >= 0;
}

const lhost::Bundle& bundle() {
    static const lhost::Bundle loaded(VELMORAX_LV2_BUNDLE_PATH);
    return loaded;
}

// Both maps are built once, on the first call. The URI is compared by content, and anything other
// than the mono URI is looked up in the stereo map.
int32_t portOf(const char* uri, const std::string& symbol) {
    static const std::map<std::string, uint32_t> stereo = bundle().ports(kUri);
    static const std::map<std::string, uint32_t> mono = bundle().ports(kMonoUri);
    const std::map<std::string, uint32_t>& ports = std::string(uri) == kMonoUri ? mono : stereo;
    const auto found = ports.find(symbol);
    return found != ports.end() ? static_cast<int32_t>(found->second) : -1;
}

// If the edition is not found or does not open, this returns early with ok() false and no
// channels, so callers check ok() before using the object.
Lv2Plugin::Lv2Plugin(double sampleRate, bool withUridMap, const char* uri) {
    for (int32_t i = 0; i < Velmorax::kNumParams; ++i)
        controls[i] = table().params()[static_cast<size_t>(i)].defaultValue;
    const LV2_Descriptor* descriptor = bundle().find(uri);
    if (descriptor == nullptr || !instance.open(descriptor, sampleRate, withUridMap)) return;
    for (int32_t i = 0; i < Velmorax::kNumParams; ++i) {
        const int32_t port = portOf(uri, table().params()[static_cast<size_t>(i)].id);
        // The plug-in keeps the addresses of controls and enabled, so the object has to stay where
        // it was built.
        if (port >= 0) instance.connect(static_cast<uint32_t>(port), &controls[i]);
    }
    const int32_t enable = portOf(uri, "enabled");
    EXPECT_GE(enable, 0) << uri << " has no enable switch";
    if (enable >= 0) instance.connect(static_cast<uint32_t>(enable), &enabled);
    // Stops at the first pair that is incomplete. The mono edition has in_1 and out_1 but no
    // second pair, so channels_ ends at 1.
    for (const char* name : {"1", "2"}) {
        const int32_t in = portOf(uri, std::string("in_") + name);
        const int32_t out = portOf(uri, std::string("out_") + name);
        if (in < 0 || out < 0) break;
        inputPorts_[channels_] = static_cast<uint32_t>(in);
        outputPorts_[channels_++] = static_cast<uint32_t>(out);
    }
    EXPECT_GE(channels_, 1) << uri << " has no audio ports";
}

float& Lv2Plugin::control(const std::string& symbol) {
    const auto& params = table().params();
    const auto found = std::find_if(params.begin(), params.end(),
                                    [&](const mpc::Parameter& p) { return p.id == symbol; });
    EXPECT_NE(found, params.end()) << "no control port " << symbol;
    // An unknown symbol fails the test but still yields a valid reference, to the first parameter,
    // so the caller can carry on.
    return controls[found == params.end() ? 0 : found - params.begin()];
}

LV2_State_Status Lv2Plugin::applyPreset(int32_t program, const std::vector<uint8_t>& chunk) {
    return restoreWithPorts(chunk, table().programs()[static_cast<size_t>(program)].values.data());
}

LV2_State_Status Lv2Plugin::restoreWithPorts(const std::vector<uint8_t>& chunk,
                                             const float* values) {
    const LV2_State_Status status = restoreChunk(chunk);
    // Copies kNumParams plain values, so the array must hold that many. They are written even when
    // the restore failed; the status returned is that of the restore alone.
    std::copy(values, values + Velmorax::kNumParams, controls);
    return status;
}

std::vector<uint8_t> Lv2Plugin::savedChunk() {
    std::vector<lhost::StateProperty> properties;
    EXPECT_EQ(instance.save(properties), LV2_STATE_SUCCESS);
    // Anything but exactly one property gives an empty vector, which callers can treat as no
    // state.
    if (properties.size() != 1) return {};
    EXPECT_STREQ(instance.urids.unmap(properties[0].type), LV2_ATOM__Chunk);
    EXPECT_EQ(properties[0].flags, static_cast<uint32_t>(LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE));
    return properties[0].value;
}

// Both editions keep their state under the stereo edition's key.
LV2_State_Status Lv2Plugin::restoreChunk(const std::vector<uint8_t>& chunk) {
    // Mapped through this instance's own map, since URI numbers are only meaningful within the map
    // that gave them out.
    const uint32_t key = instance.urids.map((std::string(kUri) + "#chunk").c_str());
    return instance.restore({{key, instance.urids.map(LV2_ATOM__Chunk), 0, chunk}});
}

void Lv2Plugin::processSlice(const Stereo& input, Stereo& output, size_t pos, uint32_t frames,
                             bool inPlace) {
    float* outs[2] = {output.left.data() + pos, output.right.data() + pos};
    const float* ins[2] = {input.left.data() + pos, input.right.data() + pos};
    for (int32_t c = 0; c < channels_; ++c) {
        // The input is copied first because the plug-in then reads and writes the same buffer,
        // leaving the caller's input untouched.
        if (inPlace) std::copy(ins[c], ins[c] + frames, outs[c]);
        instance.connect(inputPorts_[c], inPlace ? outs[c] : const_cast<float*>(ins[c]));
        instance.connect(outputPorts_[c], outs[c]);
    }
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
    // Each side renders the whole input from whatever state it is in, so both must be prepared
    // alike before the call.
    return rely::firstBitDifference(rely::render(vst, input, 512), lv2.render(input, {512}, false));
}

}  // namespace twin
