// mpc::Plugin core: construction, the host services, the value store and its write rule, the
// host's rate and block size, resume.
#include "plugin.h"

#include <cmath>

namespace mpc {
namespace {

class DetachedHost final : public HostServices {
public:
    void automate(int32_t, float) override {}
    void updateDisplay() override {}
    void readTransport(ProcessContext&) override {}
    bool sendMidi(const MidiEvent*, int32_t) override { return false; }
};

}  // namespace

HostServices& detachedHost() {
    static DetachedHost host;
    return host;
}

Plugin::Plugin() : host_(&detachedHost()) {}

Plugin::~Plugin() = default;

void Plugin::prepare(double, int32_t) {}
void Plugin::reset() {}
float Plugin::outputScale() { return 1.0f; }
void Plugin::parameterChanged(int32_t, float) {}
void Plugin::saveExtraState(std::vector<uint8_t>&) {}
void Plugin::loadExtraState(const uint8_t*, uint32_t) {}
bool Plugin::formatParameterValue(int32_t, std::string&, float) { return false; }

void Plugin::attachHost(HostServices* services) {
    host_ = services != nullptr ? services : &detachedHost();
}

void Plugin::resume() {
    if (!prepared) {
        prepare(hostSampleRate_, maxBlockSize());
        prepared = true;
    }
    reset();
    inputEventCount_ = 0;  // events queued before the switch-on are dropped
}

void Plugin::setHostSampleRate(double sampleRate) {
    hostSampleRate_ = sampleRate;
    prepared = false;
}

void Plugin::setMaxBlockSize(int32_t frames) {
    hostBlockSize_ = frames;
    ++blockSizeSettings_;  // the frame's longest block belongs to the old setting
    prepared = false;
}

int32_t Plugin::maxBlockSize() const {
    if (longestBlockSetting_ == blockSizeSettings_ && longestBlock_ > hostBlockSize_)
        return longestBlock_;
    return hostBlockSize_;
}

void Plugin::noteBlockLength(int32_t numFrames) {
    if (longestBlockSetting_ != blockSizeSettings_) {
        longestBlockSetting_ = blockSizeSettings_;
        longestBlock_ = INT32_MIN;
    }
    if (numFrames > maxBlockSize()) longestBlock_ = numFrames;
}

int32_t Plugin::addParameter(const Parameter& p) {
    paramValues_.add(p.toNormalized(p.defaultValue));
    params_.push_back(p);
    return numParams() - 1;
}

float Plugin::plainValue(int32_t index) const { return param(index).toPlain(cellValue(index)); }

bool Plugin::writeCell(int32_t index, float normalized) {
    // A NaN would silence the engine and be saved in every chunk; the cell keeps its value.
    if (std::isnan(normalized)) return false;
    if (normalized < 0.0f) normalized = 0.0f;
    if (normalized > 1.0f) normalized = 1.0f;
    paramValues_.store(static_cast<std::size_t>(index), normalized);
    parameterChanged(index, param(index).toPlain(normalized));
    return true;
}

void Plugin::setParameterNormalized(int32_t index, float normalized) {
    if (index < 0 || index >= numParams()) return;
    writeCell(index, normalized);
}

void Plugin::setParameterPlain(int32_t index, float plain) {
    if (index < 0 || index >= numParams()) return;
    writeCell(index, param(index).toNormalized(plain));
}

std::string Plugin::displayText(int32_t index) {
    std::string text;
    const float plain = plainValue(index);
    if (formatParameterValue(index, text, plain)) return text;
    return param(index).formatValue(plain);
}

void Plugin::requestReset() { resetPending.store(true, std::memory_order_release); }

}  // namespace mpc
