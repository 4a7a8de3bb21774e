// The presets of this target's bundle, as written at build time (under the emulator for the ARM
// builds), carry what this target's VST 2.x binary reports for each program: its name, and the
// chunk that selecting it leaves. lilv_bundle_test reads the desktop bundle as a host library
// does; this reads our own layout of presets.ttl with plain text searches, on every target.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "instance_chunk.h"
#include "lv2_twin.h"

namespace {

std::string readPresets() {
    std::ifstream in(std::string(VELMORAX_LV2_BUNDLE_PATH) + "/" + kVelmoraxLv2Presets);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text between the first `open` after `from` and the next `close`; empty when missing.
std::string between(const std::string& text, size_t from, const std::string& open,
                    const std::string& close) {
    const size_t start = text.find(open, from);
    if (start == std::string::npos) return std::string();
    const size_t end = text.find(close, start + open.size());
    if (end == std::string::npos) return std::string();
    return text.substr(start + open.size(), end - start - open.size());
}

std::vector<uint8_t> fromBase64(const std::string& text) {
    static const std::string kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const size_t digit = kDigits.find(c);
        if (digit == std::string::npos) break;  // the padding
        bits = bits << 6 | static_cast<uint32_t>(digit);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    return bytes;
}

TEST(Lv2BundlePresets, CarryTheProgramsAsThisTargetsVstBinaryReportsThem) {
    const std::string presets = readPresets();
    ASSERT_FALSE(presets.empty()) << "no presets.ttl in " << VELMORAX_LV2_BUNDLE_PATH;
    for (int32_t p = 0; p < rely::kProgramCount; ++p) {
        SCOPED_TRACE(p);
        const std::string subject =
            "<" + std::string(twin::kUri) + "#preset-" + std::to_string(p) + ">";
        const size_t at = presets.find(subject + "\n");
        ASSERT_NE(at, std::string::npos);
        auto vst = rely::openInstance();
        ASSERT_TRUE(vst);
        char name[64] = {};
        ASSERT_EQ(vst->dispatch(effGetProgramNameIndexed, p, 0, name), 1);
        EXPECT_EQ(between(presets, at, "rdfs:label \"", "\""), name);
        vst->dispatch(effSetProgram, 0, p);
        const std::string chunk = between(presets, at, "#chunk> \"", "\"^^xsd:base64Binary");
        EXPECT_EQ(fromBase64(chunk), testfx::chunkOf(*vst));
    }
}

}  // namespace
