// The descriptor JSON: the plug-in's identity, parameters and programs as one text. Numbers are
// written in the C locale so the text stays valid JSON in a host running with a decimal-comma
// locale.

#include "c_locale_text.h"
#include "json_text.h"
#include "plugin.h"

namespace mpc {
namespace {

// Starts a member: a comma unless it is the first of its object, then the key and the colon.
// Keys are fixed texts and never need escaping.
void key(std::string& out, const char* name, bool first = false) {
    if (!first) out += ',';
    out += '"';
    out += name;
    out += "\":";
}

void number(std::string& out, double value) { out += formatShortest9(value); }

void boolean(std::string& out, bool value) { out += value ? "true" : "false"; }

const char* kindText(ParamKind kind) {
    switch (kind) {
        case ParamKind::Int:
            return "int";
        case ParamKind::Bool:
            return "bool";
        case ParamKind::Choice:
            return "choice";
        case ParamKind::Float:
        default:
            return "float";
    }
}

void appendParameter(std::string& out, int32_t index, const Parameter& p) {
    out += '{';
    key(out, "index", true);
    number(out, index);
    key(out, "id");
    appendJsonString(out, p.id);
    key(out, "name");
    appendJsonString(out, p.name);
    key(out, "unit");
    appendJsonString(out, p.unit);
    key(out, "kind");
    appendJsonString(out, kindText(p.kind));
    key(out, "min");
    number(out, p.min);
    key(out, "max");
    number(out, p.max);
    key(out, "default");
    number(out, p.defaultValue);
    key(out, "skew");
    number(out, p.skew);
    key(out, "log");
    boolean(out, p.log);
    key(out, "decimals");
    number(out, p.decimals);
    key(out, "choices");
    out += '[';
    // Only a choice parameter lists its labels.
    if (p.kind == ParamKind::Choice) {
        for (std::size_t k = 0; k < p.choices.size(); ++k) {
            if (k != 0) out += ',';
            appendJsonString(out, p.choices[k]);
        }
    }
    out += "]}";
}

void appendProgram(std::string& out, const Program& program) {
    out += '{';
    key(out, "name", true);
    appendJsonString(out, program.name);
    key(out, "values");
    out += '[';
    for (std::size_t k = 0; k < program.values.size(); ++k) {
        if (k != 0) out += ',';
        number(out, program.values[k]);
    }
    out += "]}";
}

}  // namespace

const std::string& Plugin::writeDescriptor() {
    std::string& out = descriptorText;
    out.clear();
    out += '{';
    key(out, "sdkTools", true);
    number(out, 1);
    key(out, "name");
    appendJsonString(out, name_);
    key(out, "vendor");
    appendJsonString(out, vendor_);
    key(out, "uniqueId");
    out += std::to_string(static_cast<uint32_t>(uniqueId_));
    key(out, "version");
    number(out, version_);
    key(out, "isInstrument");
    boolean(out, isInstrument_);
    key(out, "mpe");
    boolean(out, mpeSwitch_ >= 0);
    key(out, "numInputs");
    number(out, numInputs_);
    key(out, "numOutputs");
    number(out, numOutputs_);
    key(out, "params");
    out += '[';
    for (int32_t i = 0; i < numParams(); ++i) {
        if (i != 0) out += ',';
        appendParameter(out, i, param(i));
    }
    out += ']';
    key(out, "programs");
    out += '[';
    for (std::size_t k = 0; k < programs_.size(); ++k) {
        if (k != 0) out += ',';
        appendProgram(out, programs_[k]);
    }
    out += "]}";
    return out;
}

}  // namespace mpc
