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
        case ParamKind::Int: return "int";
        case ParamKind::Bool: return "bool";
        case ParamKind::Choice: return "choice";
        case ParamKind::Float:
        default: return "float";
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

void appendJsonString(std::string& out, const char* text, std::size_t length) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t k = 0; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[k]);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += static_cast<char>(byte);
        }
    }
    out += '"';
}

void Plugin::writeDescriptor() {
    std::string& out = descriptorText;
    out.clear();
    out += '{';
    key(out, "sdkTools", true);
    number(out, 1);
    key(out, "name");
    appendJsonString(out, name);
    key(out, "vendor");
    appendJsonString(out, vendor);
    key(out, "uniqueId");
    out += std::to_string(static_cast<uint32_t>(uniqueId));
    key(out, "version");
    number(out, version);
    key(out, "isInstrument");
    boolean(out, isInstrument);
    key(out, "mpe");
    boolean(out, mpeSwitch >= 0);
    key(out, "numInputs");
    number(out, numInputs);
    key(out, "numOutputs");
    number(out, numOutputs);
    key(out, "params");
    out += '[';
    for (int32_t i = 0; i < numParams(); ++i) {
        if (i != 0) out += ',';
        appendParameter(out, i, params[static_cast<std::size_t>(i)]);
    }
    out += ']';
    key(out, "programs");
    out += '[';
    for (std::size_t k = 0; k < programs.size(); ++k) {
        if (k != 0) out += ',';
        appendProgram(out, programs[k]);
    }
    out += "]}";
}

}  // namespace mpc
