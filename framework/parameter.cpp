/*
 * Converts a parameter's value between three forms: the normalized 0 to 1, the plain value in the
 * parameter's own units, and text. toPlain and toNormalized mirror each other for each kind, so a
 * change to a curve in one needs its inverse in the other. Text passes through the plain form:
 * formatValue writes it and parseValue reads it, leaving range limits to toNormalized. The make
 * functions at the end build the records that these methods read.
 */
#include "parameter.h"

#include <cmath>
#include <cstring>

#include "c_locale_text.h"

namespace mpc {
namespace {

float limitUnit(float t) {
    if (t < 0.0f) return 0.0f;
    if (t > 1.0f) return 1.0f;
    return t;
}

// min + (max - min) * t with a single rounding, so every target maps to the same bits.
float lerp(float lo, float hi, float t) { return std::fma(hi - lo, t, lo); }

// Both bounds must be positive because the curve divides by min and takes logarithms; a parameter
// marked log without that falls back to the linear or skewed mapping.
bool usesLogCurve(const Parameter& p) { return p.log && p.min > 0.0f && p.max > 0.0f; }

int32_t choiceCount(const Parameter& p) { return static_cast<int32_t>(p.choices.size()); }

// "on"/"On" and "off"/"Off" only; any other case spelling is read as a number (and so refused).
bool isOnWord(const char* t) { return (t[0] == 'o' || t[0] == 'O') && t[1] == 'n' && t[2] == 0; }
bool isOffWord(const char* t) {
    return (t[0] == 'o' || t[0] == 'O') && t[1] == 'f' && t[2] == 'f' && t[3] == 0;
}

// The match is exact, case and spaces included. With duplicate labels the first index wins, and
// plain stays untouched when none matches.
bool findLabel(const Parameter& p, const char* text, float& plain) {
    const std::size_t length = std::strlen(text);
    for (std::size_t i = 0; i < p.choices.size(); ++i) {
        const std::string& label = p.choices[i];
        if (label.size() == length && std::memcmp(label.data(), text, length) == 0) {
            plain = static_cast<float>(i);
            return true;
        }
    }
    return false;
}

// Trailing text such as a unit is ignored. A NaN would reach the cell through no mapping sanely,
// so it is refused like a text without a number.
bool parseNumberText(const char* text, float& plain) {
    double parsed = 0.0;
    if (!parseNumber(text, parsed) || std::isnan(parsed)) return false;
    plain = static_cast<float>(parsed);
    return true;
}

}  // namespace

// Limiting v first also keeps a negative base away from the pow call of the skewed curve.
float Parameter::toPlain(float v) const {
    if (v > 1.0f) v = 1.0f;
    if (v < 0.0f) v = 0.0f;
    switch (kind) {
        case ParamKind::Int:
            return std::round(lerp(min, max, v));
        case ParamKind::Choice: {
            const int32_t n = choiceCount(*this);
            if (n < 2) return 0.0f;
            // Each label sits at a multiple of 1 / (n - 1) and takes the values nearest to it:
            // with 4 labels, 0.4 gives 1.2 and so index 1, while 0.5 gives 1.5 and rounds up to
            // index 2.
            long r = std::lround(v * static_cast<float>(n - 1));
            if (r < 0) r = 0;
            if (r > n - 1) r = n - 1;
            return static_cast<float>(r);
        }
        case ParamKind::Bool:
            return v >= 0.5f ? 1.0f : 0.0f;
        case ParamKind::Float:
        default:
            // Equal steps of v multiply the value by equal ratios: from 20 to 20000, v = 0.5 gives
            // about 632, not 10010.
            if (usesLogCurve(*this)) return min * std::pow(max / min, v);
            if (skew == 1.0f) return lerp(min, max, v);
            // A skew above 1 gives the lower part of the range less travel: with skew 2, v = 0.25
            // already reaches the middle.
            return lerp(min, max, std::pow(v, 1.0f / skew));
    }
}

float Parameter::toNormalized(float x) const {
    switch (kind) {
        case ParamKind::Choice: {
            const int32_t n = choiceCount(*this);
            if (n < 2) return 0.0f;
            // Index 2 of 4 labels becomes 2/3, which toPlain rounds back to 2. The check above
            // keeps a single label from dividing by zero.
            return limitUnit(x / static_cast<float>(n - 1));
        }
        case ParamKind::Bool:
            return x >= 0.5f ? 1.0f : 0.0f;
        case ParamKind::Int:
        case ParamKind::Float:
        default: {
            // An empty range has one value only, and the divisions below would be by zero.
            if (max == min) return 0.0f;
            // A range may run downward, with min above max. The limits need ordered bounds, while
            // the formulas below keep the direction: from 10 down to 0, x = 10 gives 0.
            const float lo = min < max ? min : max;
            const float hi = min < max ? max : min;
            if (x < lo) x = lo;
            if (x > hi) x = hi;
            if (kind != ParamKind::Int && usesLogCurve(*this))
                return limitUnit(std::log(x / min) / std::log(max / min));
            const float t = (x - min) / (max - min);
            // Int ignores both log and skew here because toPlain maps it linearly.
            if (kind == ParamKind::Int || skew == 1.0f) return limitUnit(t);
            return limitUnit(std::pow(t, skew));
        }
    }
}

std::string Parameter::formatValue(float p) const {
    switch (kind) {
        case ParamKind::Int:
            return std::to_string(static_cast<int>(std::lround(p)));
        case ParamKind::Choice: {
            const int32_t n = choiceCount(*this);
            if (n == 0) return std::string();
            // NaN shows the first label, since lround has no defined result for it.
            long r = std::isnan(p) ? 0 : std::lround(p);
            if (r < 0) r = 0;
            if (r > n - 1) r = n - 1;
            return choices[static_cast<std::size_t>(r)];
        }
        case ParamKind::Bool:
            return p >= 0.5f ? "On" : "Off";
        case ParamKind::Float:
        default: {
            std::string text = formatFixed(static_cast<double>(p), decimals);
            if (text.size() > 63) text.resize(63);  // the 64-byte buffer of the display text
            if (!text.empty() && text[0] == '-' &&
                text.find_first_not_of("0.", 1) == std::string::npos)
                text.erase(0, 1);  // "-0.00" reads as "0.00"
            return text;
        }
    }
}

// Writes plain only on success. A number outside the range is passed on as it is, and for a Bool a
// number such as 0.7 stays 0.7 until toNormalized turns it into 1.
bool Parameter::parseValue(const char* text, float& plain) const {
    switch (kind) {
        case ParamKind::Choice:
            // A choice is named by its label only, never by a number.
            return findLabel(*this, text, plain);
        case ParamKind::Bool:
            if (isOnWord(text)) {
                plain = 1.0f;
                return true;
            }
            if (isOffWord(text)) {
                plain = 0.0f;
                return true;
            }
            return parseNumberText(text, plain);
        case ParamKind::Float:
        case ParamKind::Int:
        default:
            return parseNumberText(text, plain);
    }
}

Parameter makeFloatParameter(const char* id, const char* name, const char* unit, float min,
                             float max, float defaultValue, int32_t decimals) {
    Parameter p;
    p.id = id;
    p.name = name;
    p.unit = unit;
    p.min = min;
    p.max = max;
    p.defaultValue = defaultValue;
    p.decimals = decimals;
    return p;
}

Parameter makeLogParameter(const char* id, const char* name, const char* unit, float min, float max,
                           float defaultValue, int32_t decimals) {
    Parameter p = makeFloatParameter(id, name, unit, min, max, defaultValue, decimals);
    p.log = true;
    return p;
}

// min and max keep their defaults, as the conversions for Bool never read them.
Parameter makeBoolParameter(const char* id, const char* name, bool defaultOn) {
    Parameter p;
    p.kind = ParamKind::Bool;
    p.id = id;
    p.name = name;
    p.defaultValue = defaultOn ? 1.0f : 0.0f;
    return p;
}

Parameter makeChoiceParameter(const char* id, const char* name, std::vector<std::string> labels,
                              int32_t defaultIndex) {
    Parameter p;
    p.kind = ParamKind::Choice;
    p.id = id;
    p.name = name;
    p.min = 0.0f;
    // Without the check, size() - 1 would wrap to a huge number for an empty list. The size must
    // be read before the labels are moved out below.
    p.max = labels.empty() ? 0.0f : static_cast<float>(labels.size() - 1);
    p.defaultValue = static_cast<float>(defaultIndex);
    p.choices = std::move(labels);
    return p;
}

// Works on its own copy, so it can wrap a make call directly. A parameter marked this way gets no
// LV2 control port.
Parameter notAutomatable(Parameter p) {
    p.automatable = false;
    return p;
}

}  // namespace mpc
