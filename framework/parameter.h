// Parameter descriptors and the mappings between normalised (host, 0..1) and plain values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mpc {

enum class ParamKind : int32_t { Float = 0, Int = 1, Bool = 2, Choice = 3 };

struct Parameter {
    ParamKind kind = ParamKind::Float;
    std::string id;
    std::string name;
    std::string unit;
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    float skew = 1.0f;
    bool log = false;
    int32_t decimals = 2;
    bool automatable = true;
    std::vector<std::string> choices;

    // Real-time safe: no allocation.
    float toPlain(float normalized) const;
    float toNormalized(float plain) const;
    // Allocates: dispatcher thread only.
    std::string formatValue(float plain) const;
    // Reads a host's text as a plain value: a choice by its label, a switch by "on"/"off" or a
    // number, others by a number in the C locale (trailing text ignored, NaN refused). Returns
    // false, leaving plain as it was, when the text names no value. Dispatcher thread.
    bool parseValue(const char* text, float& plain) const;
};

// Builders for each kind, so that a parameter table reads as one row per parameter.
Parameter makeFloatParameter(const char* id, const char* name, const char* unit, float min,
                             float max, float defaultValue, int32_t decimals);
// A float control on a logarithmic curve (min and max above 0).
Parameter makeLogParameter(const char* id, const char* name, const char* unit, float min, float max,
                           float defaultValue, int32_t decimals);
Parameter makeBoolParameter(const char* id, const char* name, bool defaultOn);
Parameter makeChoiceParameter(const char* id, const char* name, std::vector<std::string> labels,
                              int32_t defaultIndex);
// The same parameter, kept out of the host's automation.
Parameter notAutomatable(Parameter p);

}  // namespace mpc
