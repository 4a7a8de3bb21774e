/*
 * Prints a plug-in's parameters and programs as aligned text tables. With a described model,
 * printListing builds the parameter rows from its ranges, units and defaults; without one,
 * printUndescribedParameters asks the running instance for values and texts. Either way, and for
 * the programs that follow, the rows are gathered in full before printTable gets them, because it
 * needs them all to size the columns.
 */
#include "listing.h"

#include <algorithm>
#include <string>
#include <vector>

#include "number_text.h"
#include "settings.h"

namespace render {

namespace {

using Row = std::vector<std::string>;

// Columns padded to their widest cell, two spaces apart; the last column is not padded.
void printTable(const std::vector<Row>& rows, std::FILE* out) {
    std::vector<size_t> widths;
    for (const Row& row : rows)
        for (size_t c = 0; c < row.size(); ++c) {
            // Columns are added as longer rows turn up, so rows may differ in their number of
            // cells.
            if (widths.size() <= c) widths.push_back(0);
            widths[c] = std::max(widths[c], row[c].size());
        }
    for (const Row& row : rows) {
        std::string line = " ";
        for (size_t c = 0; c < row.size(); ++c) {
            line += " " + row[c];
            // The next cell brings one space of its own, so the padding adds just one beyond the
            // width: "id" in a column 5 wide gets 3 + 1 spaces, then that one.
            if (c + 1 < row.size()) line += std::string(widths[c] - row[c].size() + 1, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::fprintf(out, "%s\n", line.c_str());
    }
}

std::string range(const ParamInfo& p) {
    if (p.kind == "choice") {
        std::string labels;
        for (const std::string& label : p.choices) labels += (labels.empty() ? "" : " | ") + label;
        return labels;
    }
    // Kinds other than choice and bool count as numeric and show their limits.
    if (p.kind == "bool") return "off | on";
    return plainText(p, p.min) + " to " + plainText(p, p.max);
}

// Without a descriptor the ids are the names, and the values what the plug-in takes.
void printUndescribedParameters(LoadedPlugin& plugin, std::FILE* out) {
    // The default column holds what the instance returns right now, so the listing has to run
    // before a program or parameter is set, as main does.
    std::vector<Row> rows{{"id", "accepts", "default", "shown as"}};
    bool anyText = false;
    for (const ParamInfo& p : plugin.model().params) {
        const bool text = readsOwnText(plugin, p);
        anyText = anyText || text;
        const std::string shown = dispatchText(plugin.instance(), effGetParamDisplay, p.index);
        rows.push_back({p.id, text ? "its text, or 0 to 1" : "0 to 1",
                        shortestText(plugin.instance().getParameter(p.index)),
                        shown + (p.unit.empty() ? "" : " " + p.unit)});
    }
    // Printed above the table but worded by anyText, so the rows have to be built first.
    std::fprintf(out, "(no descriptor: ids are the parameter names; %s)\n",
                 anyText ? "values as the plug-in shows them, or normalised from 0 to 1"
                         : "values are normalised, 0 to 1 only: the plug-in does not read the "
                           "texts it shows");
    std::fprintf(out, "\nParameters\n");
    printTable(rows, out);
}

// Blank when the program carries no values at all; "(all defaults)" when it has values but
// programChanges yields none.
std::string settingsText(const PluginModel& model, const ProgramInfo& program) {
    if (program.values.empty()) return "";
    std::string text;
    for (const auto& [param, value] : programChanges(model, program))
        text += (text.empty() ? "" : " ") + param->id + "=" + plainText(*param, value);
    return text.empty() ? "(all defaults)" : text;
}

}  // namespace

void printListing(LoadedPlugin& plugin, std::FILE* out) {
    const PluginModel& model = plugin.model();
    const AEffect& effect = plugin.effect();
    std::fprintf(out, "%s by %s: %d parameters, %d programs, %d inputs, %d outputs\n",
                 model.name.c_str(), model.vendor.c_str(), effect.numParams, effect.numPrograms,
                 effect.numInputs, effect.numOutputs);
    if (model.described) {
        std::fprintf(out, "\nParameters\n");
        std::vector<Row> rows{{"id", "name", "range", "unit", "default"}};
        for (const ParamInfo& p : model.params)
            rows.push_back({p.id, p.name, range(p), p.unit, plainText(p, p.defaultValue)});
        printTable(rows, out);
    } else {
        printUndescribedParameters(plugin, out);
    }

    std::fprintf(out, "\nPrograms\n");
    std::vector<Row> rows = {{"number", "name", model.described ? "settings" : ""}};
    for (size_t i = 0; i < model.programs.size(); ++i)
        rows.push_back(
            {std::to_string(i), model.programs[i].name, settingsText(model, model.programs[i])});
    printTable(rows, out);
}

}  // namespace render
