// Choosing a program and setting parameters the way a user writes them: a program by number or
// name, a parameter by id with a plain value ("sub1=70", "mode=Tight", "filter=900").
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "plugin_model.h"

namespace render {

// Throws RenderError for an unknown program.
void selectProgram(LoadedPlugin& plugin, const std::string& which);

// Sets "id=value" assignments in their order. Throws RenderError for a malformed assignment, an
// unknown id, a parameter given twice (before any is set) or a value the parameter cannot take.
void setParameters(LoadedPlugin& plugin, const std::vector<std::string>& assignments);

// True when a plug-in without a descriptor reads back the display text it shows for the
// parameter, so that a setting may be written as that text ("Freq=220"). The value is kept.
bool readsOwnText(LoadedPlugin& plugin, const ParamInfo& param);

// A plain value as a user would write it back: a choice's label, on/off, or the number.
std::string plainText(const ParamInfo& param, double value);

// The parameters a program sets away from their defaults, in parameter order.
std::vector<std::pair<const ParamInfo*, double>> programChanges(const PluginModel& model,
                                                                const ProgramInfo& program);

}  // namespace render
