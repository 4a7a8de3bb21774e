// Turtle text for the bundle. Numbers are written as decimals with nine significant digits, so
// each float32 reads back exactly; strings are escaped as in the descriptor JSON, whose escapes
// Turtle shares.
#include "bundle_text.h"

#include <cstdint>

#include "../c_locale_text.h"
#include "../json_text.h"
#include "lv2_ports.h"

namespace mpc {
namespace lv2 {
namespace {

// Prefix name and namespace IRI. A prefixed name written anywhere below needs its row here, or the
// Turtle text no longer parses.
constexpr const char* kPrefixes[][2] = {
    {"atom", "http://lv2plug.in/ns/ext/atom#"},
    {"doap", "http://usefulinc.com/ns/doap#"},
    {"foaf", "http://xmlns.com/foaf/0.1/"},
    {"lv2", "http://lv2plug.in/ns/lv2core#"},
    {"mod", "http://moddevices.com/ns/mod#"},
    {"pprops", "http://lv2plug.in/ns/ext/port-props#"},
    {"pset", "http://lv2plug.in/ns/ext/presets#"},
    {"rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
    {"rdfs", "http://www.w3.org/2000/01/rdf-schema#"},
    {"state", "http://lv2plug.in/ns/ext/state#"},
    {"units", "http://lv2plug.in/ns/extensions/units#"},
    {"urid", "http://lv2plug.in/ns/ext/urid#"},
    {"xsd", "http://www.w3.org/2001/XMLSchema#"},
};

// Each generated text starts with the whole table, whether or not it uses every prefix; the extra
// newline leaves a blank line before the first subject.
std::string prefixes() {
    std::string out;
    for (const auto& prefix : kPrefixes)
        out += std::string("@prefix ") + prefix[0] + ": <" + prefix[1] + "> .\n";
    return out + "\n";
}

std::string quoted(const std::string& text) {
    std::string out;
    appendJsonString(out, text);
    return out;
}

// The text goes between the brackets unescaped, so callers must pass something already valid as an
// IRI.
std::string iri(const std::string& uri) { return "<" + uri + ">"; }

// A Turtle decimal: "%.9g" with a decimal point where the text has neither point nor exponent.
std::string number(float value) {
    std::string text = formatShortest9(value);
    // 1 becomes "1.0", while "0.5" and "1e-05" stay as they are. Without the point Turtle would
    // read the value as an integer.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// Standard base64 with padding: three bytes become four digits. The single byte 0x4D gives the
// triple 0x4D0000, whose digits 19 and 16 are T and Q, so the result is "TQ==". Empty data gives
// empty text.
std::string base64(const uint8_t* data, uint32_t size) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (uint32_t i = 0; i < size; i += 3) {
        const uint32_t left = size - i;
        // Bytes past the end count as zero here and are not read; the padding below marks how many
        // were absent.
        const uint32_t triple = static_cast<uint32_t>(data[i]) << 16 |
                                (left > 1 ? static_cast<uint32_t>(data[i + 1]) << 8 : 0u) |
                                (left > 2 ? static_cast<uint32_t>(data[i + 2]) : 0u);
        out += kDigits[triple >> 18 & 63];
        out += kDigits[triple >> 12 & 63];
        out += left > 1 ? kDigits[triple >> 6 & 63] : '=';
        out += left > 2 ? kDigits[triple & 63] : '=';
    }
    return out;
}

// The units vocabulary's name for a unit label, or empty for a label it has no name for.
std::string unitName(const std::string& unit) {
    static const char* const kUnits[][2] = {
        {"%", "pc"},       {"Hz", "hz"},   {"kHz", "khz"},
        {"cents", "cent"}, {"dB", "db"},   {"ms", "ms"},
        {"s", "s"},        {"bpm", "bpm"}, {"semitones", "semitone12TET"},
    };
    // The match is exact, including case. An unknown label yields an empty string, on which
    // controlPortText leaves out the unit statement.
    for (const auto& entry : kUnits)
        if (unit == entry[0]) return std::string("units:") + entry[1];
    return std::string();
}

std::string scalePoint(const std::string& label, float value) {
    return "[ rdfs:label " + quoted(label) + " ; rdf:value " + number(value) + " ]";
}

std::string audioPortText(const char* direction, const char* prefix, uint32_t index,
                          int32_t channel) {
    // Channels count from 0 in the code but from 1 in symbols and names: channel 0 of the inputs
    // is "in_1", shown as "In 1".
    const std::string n = std::to_string(channel + 1);
    std::string out = std::string("[\n        a lv2:AudioPort , lv2:") + direction + " ;\n";
    out += "        lv2:index " + std::to_string(index) + " ;\n";
    out += "        lv2:symbol \"" + std::string(prefix) + "_" + n + "\" ;\n";
    out += "        lv2:name \"" + std::string(prefix[0] == 'i' ? "In " : "Out ") + n + "\"\n";
    return out + "    ]";
}

// Returns a complete statement, or nothing when no property applies, so the caller can append the
// result unconditionally. A choice gets two properties in one list: "lv2:integer ,
// lv2:enumeration".
std::string portProperties(const Parameter& p) {
    std::string list;
    const auto add = [&list](const char* property) {
        list += (list.empty() ? "" : " , ") + std::string(property);
    };
    if (p.kind == ParamKind::Int || p.kind == ParamKind::Choice) add("lv2:integer");
    if (p.kind == ParamKind::Choice) add("lv2:enumeration");
    if (p.kind == ParamKind::Bool) add("lv2:toggled");
    // A logarithmic scale has no meaning at or below zero, so both ends are tested; either may be
    // the smaller one.
    if (p.kind == ParamKind::Float && p.log && p.min > 0.0f && p.max > 0.0f)
        add("pprops:logarithmic");
    return list.empty() ? list : "        lv2:portProperty " + list + " ;\n";
}

// A choice's value is its label's position, so three labels get 0.0, 1.0 and 2.0. A switch names
// both states with the parameter's own formatting. Other kinds return empty text and add no
// statement.
std::string scalePoints(const Parameter& p) {
    std::string points;
    if (p.kind == ParamKind::Choice) {
        for (size_t k = 0; k < p.choices.size(); ++k)
            points += (k == 0 ? "" : " ,\n            ") +
                      scalePoint(p.choices[k], static_cast<float>(k));
    } else if (p.kind == ParamKind::Bool) {
        points = scalePoint(p.formatValue(0.0f), 0.0f) + " ,\n            " +
                 scalePoint(p.formatValue(1.0f), 1.0f);
    }
    return points.empty() ? points : "        lv2:scalePoint " + points + " ;\n";
}

std::string controlPortText(const Parameter& p, uint32_t index) {
    std::string out = "[\n        a lv2:InputPort , lv2:ControlPort ;\n";
    out += "        lv2:index " + std::to_string(index) + " ;\n";
    out += "        lv2:symbol " + quoted(p.id) + " ;\n";
    out += "        lv2:name " + quoted(p.name) + " ;\n";
    out += "        lv2:default " + number(p.defaultValue) + " ;\n";
    // A parameter may run backwards: with min 10 and max 0 the port still declares minimum 0.0 and
    // maximum 10.0.
    out += "        lv2:minimum " + number(p.min < p.max ? p.min : p.max) + " ;\n";
    out += "        lv2:maximum " + number(p.min < p.max ? p.max : p.min) + " ;\n";
    const std::string unit = unitName(p.unit);
    if (!unit.empty()) out += "        units:unit " + unit + " ;\n";
    out += portProperties(p);
    out += scalePoints(p);
    // Which statement comes last depends on the parameter, so each one, optional ones included,
    // must end in exactly these three characters.
    out.erase(out.size() - 3);  // the last statement's " ;\n"
    return out + "\n    ]";
}

// The switch hosts bypass the plug-in through, on by default.
std::string enabledPortText(uint32_t index) {
    std::string out = "[\n        a lv2:InputPort , lv2:ControlPort ;\n";
    out += "        lv2:index " + std::to_string(index) + " ;\n";
    out += "        lv2:symbol \"" + std::string(kEnabledSymbol) + "\" ;\n";
    out += "        lv2:name \"Enabled\" ;\n";
    out += "        lv2:default " + number(1.0f) + " ;\n";
    out += "        lv2:minimum " + number(0.0f) + " ;\n";
    out += "        lv2:maximum " + number(1.0f) + " ;\n";
    // The designation gives the port its meaning to a host; the symbol and name are only labels.
    out += "        lv2:designation lv2:enabled ;\n";
    return out + "        lv2:portProperty lv2:toggled\n    ]";
}

// Every index comes from PortLayout, not from the order of the text, so the description follows
// the layout's numbering.
std::string portsText(const Plugin& plugin) {
    const PortLayout layout(plugin);
    std::string ports;
    const auto add = [&ports](const std::string& port) {
        ports += (ports.empty() ? "" : " , ") + port;
    };
    for (int32_t c = 0; c < plugin.numInputs(); ++c)
        add(audioPortText("InputPort", "in", layout.audioInput(c), c));
    for (int32_t c = 0; c < plugin.numOutputs(); ++c)
        add(audioPortText("OutputPort", "out", layout.audioOutput(c), c));
    // Here k is the position among control ports and parameters[k] the parameter's own index. They
    // drift apart once a parameter has no port, so they must not be interchanged.
    const std::vector<int32_t>& parameters = layout.controlParameters();
    for (size_t k = 0; k < parameters.size(); ++k)
        add(controlPortText(plugin.param(parameters[k]), layout.control(k)));
    add(enabledPortText(layout.enabled()));
    return ports;
}

// The plug-in's version as minor and micro version: 2000 reads as 2.0.
std::string editionText(const BundleIdentity& identity, const BundleEdition& edition) {
    const Plugin& plugin = *edition.plugin;
    std::string out = iri(edition.uri) + "\n    a lv2:Plugin , lv2:" + identity.pluginClass +
                      " , doap:Project ;\n";
    out += "    doap:name " + quoted(plugin.name()) + " ;\n";
    out += "    doap:maintainer [ a foaf:Person ; foaf:name " + quoted(plugin.vendor()) + " ] ;\n";
    out += "    mod:brand " + quoted(plugin.vendor()) + " ;\n";
    out += "    mod:label " + quoted(edition.label) + " ;\n";
    out += "    rdfs:comment " + quoted(edition.comment) + " ;\n";
    // Version 2013 gives minor 2 and micro 13.
    out += "    lv2:minorVersion " + std::to_string(plugin.version() / 1000) + " ;\n";
    out += "    lv2:microVersion " + std::to_string(plugin.version() % 1000) + " ;\n";
    out += "    lv2:optionalFeature lv2:hardRTCapable , urid:map , state:threadSafeRestore ;\n";
    out += "    lv2:extensionData state:interface ;\n";
    // The port list is the subject's last statement and closes it with the full stop.
    return out + "    lv2:port " + portsText(plugin) + " .\n";
}

// Presets are shared, so each one lists every edition as a plug-in it applies to.
std::string appliesTo(const BundleIdentity& identity) {
    std::string out;
    for (const BundleEdition& edition : identity.editions)
        out += (out.empty() ? "" : " , ") + iri(edition.uri);
    return out;
}

}  // namespace

// The manifest and the presets text both name a preset through this function; the two must agree
// for a host to find the preset's data. Indexes start at 0, so the first ends in "#preset-0".
std::string presetUri(const BundleIdentity& identity, int32_t index) {
    return std::string(identity.stateUri) + "#preset-" + std::to_string(index);
}

// Holds just enough for discovery: each subject's type and, through rdfs:seeAlso, the document
// with its details.
std::string manifestText(const BundleIdentity& identity) {
    std::string out = prefixes();
    for (const BundleEdition& edition : identity.editions)
        out += iri(edition.uri) + "\n    a lv2:Plugin ;\n    lv2:binary " + iri(identity.binary) +
               " ;\n    rdfs:seeAlso " + iri(identity.description) + " .\n\n";
    // The first edition's programs stand for all editions, so the list of editions must not be
    // empty.
    const Plugin& plugin = *identity.editions.front().plugin;
    for (int32_t p = 0; p < plugin.numPrograms(); ++p)
        out += iri(presetUri(identity, p)) + "\n    a pset:Preset ;\n    lv2:appliesTo " +
               appliesTo(identity) + " ;\n    rdfs:seeAlso " + iri(identity.presets) + " .\n\n";
    // Every block ends in a blank line; dropping one newline leaves the text ending in a single
    // one.
    out.pop_back();
    return out;
}

std::string descriptionText(const BundleIdentity& identity) {
    std::string out = prefixes();
    for (const BundleEdition& edition : identity.editions)
        out += editionText(identity, edition) + "\n";
    // The state's one property, declared so the presets that carry it validate.
    const Plugin& plugin = *identity.editions.front().plugin;
    // The same chunkKey call names the property in presetsText, which keeps declaration and use
    // together.
    out += iri(chunkKey(identity.stateUri)) + "\n    a rdf:Property ;\n    rdfs:label " +
           quoted(std::string(plugin.name()) + " state chunk") +
           " ;\n    rdfs:comment \"Every parameter keyed by its id, as the VST 2.x edition saves "
           "it.\" .\n";
    return out;
}

// Port values for the parameters that have a port; the state's chunk carries them all.
std::string presetsText(Plugin& plugin, const BundleIdentity& identity) {
    std::string out = prefixes();
    for (int32_t index = 0; index < plugin.numPrograms(); ++index) {
        const Program& program = plugin.programs()[static_cast<size_t>(index)];
        // Selecting comes before getChunk because the chunk is taken from the plug-in's current
        // values. This changes the instance passed in, which is left on the last program.
        plugin.selectProgram(index);
        // The view points into the plug-in's own buffer, which the next getChunk rewrites, so it
        // is encoded within this pass of the loop.
        const ChunkView chunk = plugin.getChunk();
        out += (index == 0 ? "" : "\n") + iri(presetUri(identity, index)) + "\n";
        out += "    a pset:Preset ;\n    lv2:appliesTo " + appliesTo(identity) + " ;\n";
        out += "    rdfs:label " + quoted(program.name) + " ;\n    lv2:port ";
        std::string ports;
        // Values pair with parameters by position; the shorter of the two lists ends the loop.
        for (size_t k = 0; k < program.values.size() && k < plugin.params().size(); ++k) {
            const Parameter& p = plugin.param(static_cast<int32_t>(k));
            if (!hasControlPort(p)) continue;
            // The symbol is the parameter's id, quoted just as controlPortText declares it, so the
            // value reaches its port.
            ports += (ports.empty() ? "" : " , ") + std::string("[\n        lv2:symbol ") +
                     quoted(p.id) + " ;\n        pset:value " + number(program.values[k]) +
                     "\n    ]";
        }
        out += ports + " ;\n    state:state [\n        " + iri(chunkKey(identity.stateUri)) +
               " \"" + base64(chunk.data, chunk.size) + "\"^^xsd:base64Binary\n    ] .\n";
    }
    return out;
}

}  // namespace lv2
}  // namespace mpc
