/*
 * Turns what a user typed into calls on the plug-in, and plug-in values back into text. Names are
 * resolved by one shared lookup, which prefers an exact match and refuses an ambiguous one. For a
 * parameter with a descriptor, the value is checked and translated here before the plug-in sees
 * it; without one, the plug-in judges the raw text first. Input that cannot be resolved ends in a
 * RenderError whose message quotes it.
 */
#include "settings.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "number_text.h"
#include "render_error.h"

namespace render {

namespace {

std::string lower(std::string text) {
    // tolower is undefined for negative values other than EOF, which a plain char above 127 may
    // be, hence the cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : ", ") + w;
    return out;
}

// Exact match first, then a match that ignores case if it is the only one; -1 when none.
template <typename Items, typename NameOf>
int findByName(const Items& items, const std::string& wanted, NameOf nameOf) {
    // The exact pass keeps names apart that differ only in case: with "Mix" and "mix" in the list,
    // "mix" finds the second, while "MIX" matches both and gives -1.
    for (size_t i = 0; i < items.size(); ++i)
        if (nameOf(items[i]) == wanted) return static_cast<int>(i);
    int found = -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (lower(nameOf(items[i])) == lower(wanted)) {
            if (found >= 0) return -1;
            found = static_cast<int>(i);
        }
    return found;
}

bool isDigits(const std::string& text) {
    // all_of is true for an empty range, so the empty string is ruled out first.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number small enough for stoi.
bool isCount(const std::string& text) { return text.size() < 9 && isDigits(text); }

// The text the plug-in's own string-to-value opcode takes for this plain value.
std::string describedValueText(const ParamInfo& p, const std::string& value) {
    const std::string where = p.id + "=" + value + ": ";
    if (p.kind == "choice") {
        // Labels win over positions: if a choice is labelled "2", typing 2 selects that label and
        // not the third entry.
        const int label = findByName(p.choices, value, [](const std::string& s) { return s; });
        if (label >= 0) return p.choices[static_cast<size_t>(label)];
        // isCount comes first so that stoi cannot throw on text or overflow; the number is a
        // zero-based position in choices.
        if (isCount(value) && std::stoi(value) < static_cast<int>(p.choices.size()))
            return p.choices[static_cast<size_t>(std::stoi(value))];
        throw RenderError(where + "not one of " + joined(p.choices));
    }
    if (p.kind == "bool") {
        const std::string word = lower(value);
        if (word == "on" || word == "1" || word == "true") return "1";
        if (word == "off" || word == "0" || word == "false") return "0";
        throw RenderError(where + "expected on or off");
    }
    double number = 0.0;
    if (!parseWholeNumber(value, number)) throw RenderError(where + "not a number");
    // Both limits are themselves allowed.
    if (number < p.min || number > p.max)
        throw RenderError(where + "out of range " + plainText(p, p.min) + " to " +
                          plainText(p, p.max) + (p.unit.empty() ? "" : " " + p.unit));
    return value;
}

}  // namespace

void selectProgram(LoadedPlugin& plugin, const std::string& which) {
    const int32_t count = plugin.effect().numPrograms;
    const auto& programs = plugin.model().programs;
    int number = -1;
    // "-1" and "99999999999" are numbers too: they get the range, not "unknown program".
    if (isDigits(!which.empty() && which[0] == '-' ? which.substr(1) : which)) {
        // isCount rejects "-1" for its sign and "99999999999" for its length, so number stays -1
        // and the range error below follows.
        if (isCount(which)) number = std::stoi(which);
        if (number < 0 || number >= count)
            throw RenderError("program " + which + " does not exist: the plug-in has " +
                              (count > 0 ? "programs 0 to " + std::to_string(count - 1) : "none"));
    } else {
        number = findByName(programs, which, [](const ProgramInfo& p) { return p.name; });
        if (number < 0) throw RenderError("unknown program \"" + which + "\" (see --list)");
    }
    plugin.instance().dispatch(effSetProgram, 0, number);
}

namespace {

// The index of the parameter an assignment names.
int parameterIndex(LoadedPlugin& plugin, const std::string& assignment) {
    // The first '=' ends the id, so the value may hold further ones: "a=b=c" is id "a" with value
    // "b=c". An empty id is refused here, but an empty value is passed on.
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0)
        throw RenderError("\"" + assignment + "\" is not of the form id=value");
    const std::string id = assignment.substr(0, equals);
    const int index =
        findByName(plugin.model().params, id, [](const ParamInfo& p) { return p.id; });
    if (index < 0) throw RenderError("unknown parameter id \"" + id + "\" (see --list)");
    return index;
}

// Offers the text to the plug-in first; a nonzero answer counts as accepted and ends the work.
void setParameter(LoadedPlugin& plugin, const std::string& assignment) {
    const int index = parameterIndex(plugin, assignment);
    const std::string value = assignment.substr(assignment.find('=') + 1);
    const ParamInfo& param = plugin.model().params[static_cast<size_t>(index)];

    std::string text = param.described ? describedValueText(param, value) : value;
    if (plugin.instance().dispatch(effString2Parameter, index, 0, &text[0]) != 0) return;
    // Plug-ins without the text opcode still take a normalised value.
    double normalised = 0.0;
    // Only a parameter without a descriptor gets here usefully: a refused "0.5" is set directly as
    // 0.5, while a refused "70" lies outside 0 to 1 and throws.
    if (!param.described && parseWholeNumber(value, normalised) && normalised >= 0.0 &&
        normalised <= 1.0) {
        plugin.instance().setParameter(index, static_cast<float>(normalised));
        return;
    }
    throw RenderError(assignment + ": the plug-in does not accept this value" +
                      (param.described ? "" : " (without a descriptor, give 0 to 1)"));
}

}  // namespace

void setParameters(LoadedPlugin& plugin, const std::vector<std::string>& assignments) {
    // A parameter given twice is most likely a slip; which value was meant is not for us to guess.
    std::map<int, std::string> given;
    // This pass only resolves ids and looks for repeats, so those errors leave the plug-in
    // untouched. The key is the parameter's index, not the typed id, so two spellings of one id,
    // such as "mix=1" and "MIX=2", still collide.
    for (const std::string& assignment : assignments) {
        const auto [earlier, first] = given.emplace(parameterIndex(plugin, assignment), assignment);
        if (!first)
            throw RenderError(plugin.model().params[static_cast<size_t>(earlier->first)].id +
                              " is given twice (" + earlier->second + " and " + assignment +
                              "): give each parameter once");
    }
    // Values are judged only now, one by one: if the third is refused, the first two are already
    // set.
    for (const std::string& assignment : assignments) setParameter(plugin, assignment);
}

// Tries the opcode for real by feeding the parameter its own display text. That may move the
// value, since a display can be rounded, so the value read beforehand is put back whatever the
// answer.
bool readsOwnText(LoadedPlugin& plugin, const ParamInfo& param) {
    vhost::Instance& host = plugin.instance();
    const float before = host.getParameter(param.index);
    std::string shown = dispatchText(host, effGetParamDisplay, param.index);
    const bool reads = host.dispatch(effString2Parameter, param.index, 0, &shown[0]) != 0;
    host.setParameter(param.index, before);
    return reads;
}

std::string plainText(const ParamInfo& param, double value) {
    if (param.kind == "choice") {
        // The cast drops any fraction, and comparing back catches it: 1.5 becomes 1, differs from
        // value, and is printed as a number instead of a label. So is an index outside choices.
        const long index = static_cast<long>(value);
        if (index >= 0 && index < static_cast<long>(param.choices.size()) && index == value)
            return param.choices[static_cast<size_t>(index)];
    }
    if (param.kind == "bool") return value != 0.0 ? "on" : "off";
    return shortestText(static_cast<float>(value));
}

std::vector<std::pair<const ParamInfo*, double>> programChanges(const PluginModel& model,
                                                                const ProgramInfo& program) {
    std::vector<std::pair<const ParamInfo*, double>> changes;
    // Values and parameters are paired by position, up to the shorter list. The result points into
    // model.params, so it is valid only while the model lives and that vector is not resized.
    for (size_t i = 0; i < program.values.size() && i < model.params.size(); ++i)
        if (program.values[i] != model.params[i].defaultValue)
            changes.emplace_back(&model.params[i], program.values[i]);
    return changes;
}

}  // namespace render
