// The two built editions opened through our own hosts, as editions.h describes.
#include "editions.h"

#include <cstring>
#include <map>
#include <string>

#include "velmorax_lv2.h"

namespace bench {
namespace {

// Raised to full by both editions, but in different units: the VST host takes the normalised 1.0,
// while the LV2 control ports take the plain 100.0.
constexpr int32_t kVoiceParams[] = {Velmorax::kSub2, Velmorax::kSub1, Velmorax::kUp1,
                                    Velmorax::kUp2};

class VstEdition : public Edition {
public:
    bool open(double sampleRate, int32_t blockSize) {
        instance.recordCalls = false;
        // The short circuit matters: the entry point is only asked for once the library has
        // loaded.
        if (!library.ok() || !instance.open(library.entry())) return false;
        for (int32_t index : kVoiceParams) instance.setParameter(index, 1.0f);
        instance.start(sampleRate, blockSize);
        return true;
    }
    void process(float* const in[2], float* const out[2], int32_t frames) override {
        // The local arrays only drop the const from the pointers for the host's signature; no
        // samples are copied.
        float* inputs[2] = {in[0], in[1]};
        float* outputs[2] = {out[0], out[1]};
        instance.processReplacing(inputs, outputs, frames);
    }

private:
    // Declared before the instance so that it is destroyed after it, since members go in reverse
    // order.
    vhost::Library library{VELMORAX_PLUGIN_PATH};
    vhost::Instance instance;
};

class Lv2Edition : public Edition {
public:
    bool open(double sampleRate) {
        const LV2_Descriptor* descriptor = bundle.find(kVelmoraxUri);
        if (descriptor == nullptr || !instance.open(descriptor, sampleRate)) return false;
        ports = bundle.ports(kVelmoraxUri);
        // A locally built instance supplies the parameter ids and plain defaults, which are
        // matched by name to the bundle's ports.
        const Velmorax table;
        for (int32_t i = 0; i < Velmorax::kNumParams; ++i) {
            const mpc::Parameter& p = table.params()[static_cast<size_t>(i)];
            controls[i] = p.defaultValue;
            const auto port = ports.find(p.id);
            // The port keeps the address, not the value, so the array must live as long as the
            // instance, and the levels written after this loop still reach the plug-in. A
            // parameter without a port is skipped, whereas a missing audio port makes open fail.
            if (port != ports.end()) instance.connect(port->second, &controls[i]);
        }
        for (int32_t index : kVoiceParams) controls[index] = 100.0f;
        const auto enable = ports.find("enabled");
        if (enable != ports.end()) instance.connect(enable->second, &enabled);
        const char* audio[4] = {"in_1", "in_2", "out_1", "out_2"};
        for (int k = 0; k < 4; ++k) {
            const auto port = ports.find(audio[k]);
            if (port == ports.end()) return false;
            audioPorts[k] = port->second;
        }
        instance.activate();
        return true;
    }
    // A host connects its buffers before each run, as lilv-based hosts do.
    void process(float* const in[2], float* const out[2], int32_t frames) override {
        // Inputs sit at indices 0 and 1 of the port array and outputs at 2 and 3, so channel 1
        // uses entries 1 and 3.
        for (int c = 0; c < 2; ++c) {
            instance.connect(audioPorts[c], in[c]);
            instance.connect(audioPorts[2 + c], out[c]);
        }
        instance.run(static_cast<uint32_t>(frames));
    }

private:
    lhost::Bundle bundle{VELMORAX_LV2_BUNDLE_PATH};
    lhost::Instance instance;
    std::map<std::string, uint32_t> ports;
    uint32_t audioPorts[4] = {};  // in_1, in_2, out_1, out_2
    float controls[Velmorax::kNumParams] = {};
    float enabled = 1.0f;
};

}  // namespace

// A failed open falls through to the null return, and the half-opened edition is destroyed on the
// way. The block size is used only by the VST edition.
std::unique_ptr<Edition> openEdition(const char* name, double sampleRate, int32_t blockSize) {
    if (std::strcmp(name, "vst") == 0) {
        auto edition = std::make_unique<VstEdition>();
        if (edition->open(sampleRate, blockSize)) return edition;
    } else if (std::strcmp(name, "lv2") == 0) {
        auto edition = std::make_unique<Lv2Edition>();
        if (edition->open(sampleRate)) return edition;
    }
    return nullptr;
}

}  // namespace bench
