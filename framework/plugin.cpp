// mpc::Plugin core: construction, destruction, the value store and its write rule, resume.
#include "plugin.h"

#include <cmath>
#include <memory>

namespace mpc {

Plugin::Plugin() = default;

Plugin::~Plugin() {
    for (std::atomic<float>* cell : paramValues) delete cell;
}

void Plugin::prepare(double, int32_t) {}
void Plugin::reset() {}
float Plugin::outputScale() { return 1.0f; }
void Plugin::parameterChanged(int32_t, float) {}
void Plugin::saveExtraState(std::vector<uint8_t>&) {}
void Plugin::loadExtraState(const uint8_t*, uint32_t) {}
bool Plugin::formatParameterValue(int32_t, std::string&, float) { return false; }

void Plugin::resume() {
    if (!prepared) {
        prepare(hostSampleRate, maxBlockSize);
        prepared = true;
    }
    reset();
    inputEventCount = 0;  // events queued before the switch-on are dropped
}

void Plugin::setHostSampleRate(double sampleRate) {
    hostSampleRate = sampleRate;
    prepared = false;
}

void Plugin::setMaxBlockSize(int32_t frames) {
    maxBlockSize = frames;
    prepared = false;
}

int32_t Plugin::addParameter(const Parameter& p) {
    // The cell is owned by the unique_ptr until paramValues holds it, so a failed append leaks
    // nothing; the destructor frees whatever paramValues holds.
    auto cell = std::make_unique<std::atomic<float>>(p.toNormalized(p.defaultValue));
    params.push_back(p);
    paramValues.push_back(cell.get());
    cell.release();
    return numParams() - 1;
}

float Plugin::cellValue(int32_t index) const {
    return paramValues[static_cast<std::size_t>(index)]->load(std::memory_order_relaxed);
}

float Plugin::plainValue(int32_t index) const {
    return params[static_cast<std::size_t>(index)].toPlain(cellValue(index));
}

bool Plugin::writeCell(int32_t index, float normalized) {
    // A NaN would silence the engine and be saved in every chunk; the cell keeps its value.
    if (std::isnan(normalized)) return false;
    if (normalized < 0.0f) normalized = 0.0f;
    if (normalized > 1.0f) normalized = 1.0f;
    paramValues[static_cast<std::size_t>(index)]->store(normalized, std::memory_order_relaxed);
    parameterChanged(index, params[static_cast<std::size_t>(index)].toPlain(normalized));
    return true;
}

void Plugin::setParameterNormalized(int32_t index, float normalized) {
    if (index < 0 || index >= numParams()) return;
    writeCell(index, normalized);
}

void Plugin::setParameterPlain(int32_t index, float plain) {
    if (index < 0 || index >= numParams()) return;
    writeCell(index, params[static_cast<std::size_t>(index)].toNormalized(plain));
}

std::string Plugin::displayText(int32_t index) {
    std::string text;
    const float plain = plainValue(index);
    if (formatParameterValue(index, text, plain)) return text;
    return params[static_cast<std::size_t>(index)].formatValue(plain);
}

intptr_t Plugin::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    if (audioMaster == nullptr || effect == nullptr) return 0;
    return audioMaster(effect, opcode, index, value, ptr, opt);
}

}  // namespace mpc
