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
    if (claimPrepare()) runPrepare(hostSampleRate(), maxBlockSize());
    reset();
    inputEventCount_ = 0;  // events queued before the switch-on are dropped
}

void Plugin::setHostSampleRate(double sampleRate) {
    hostSampleRate_.store(sampleRate, std::memory_order_relaxed);
    prepared.store(false, std::memory_order_release);
}

void Plugin::setMaxBlockSize(int32_t frames) {
    hostBlockSize_.store(frames, std::memory_order_relaxed);
    // The frame's longest block belongs to the old setting.
    blockSizeSettings_.fetch_add(1, std::memory_order_relaxed);
    prepared.store(false, std::memory_order_release);
}

int32_t Plugin::maxBlockSize() const {
    const int32_t hostSize = hostBlockSize_.load(std::memory_order_relaxed);
    const int32_t longest = longestBlock_.load(std::memory_order_relaxed);
    const bool sameSetting = longestBlockSetting_.load(std::memory_order_relaxed) ==
                             blockSizeSettings_.load(std::memory_order_relaxed);
    return sameSetting && longest > hostSize ? longest : hostSize;
}

void Plugin::noteBlockLength(int32_t numFrames) {
    const uint32_t setting = blockSizeSettings_.load(std::memory_order_relaxed);
    if (longestBlockSetting_.load(std::memory_order_relaxed) != setting) {
        longestBlockSetting_.store(setting, std::memory_order_relaxed);
        longestBlock_.store(INT32_MIN, std::memory_order_relaxed);
    }
    if (numFrames > maxBlockSize()) longestBlock_.store(numFrames, std::memory_order_relaxed);
}

bool Plugin::claimPrepare() {
    // Looked at first: on most blocks the engine is prepared, and the exchange is a locked
    // instruction.
    return !prepared.load(std::memory_order_acquire) &&
           !prepared.exchange(true, std::memory_order_acq_rel);
}

void Plugin::runPrepare(double sampleRate, int32_t blockSize) {
    try {
        prepare(sampleRate, blockSize);
    } catch (...) {
        prepared.store(false, std::memory_order_relaxed);  // the next resume or block tries again
        throw;
    }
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
