// Number texts of the tools, independent of the process locale.
#pragma once

#include <string>

namespace render {

// True when the whole text is one finite decimal number (no unit, no "inf", no "nan").
bool parseWholeNumber(const std::string& text, double& value);
// The shortest text that reads back as the same float: 75, 0.7, -24, 12000.
std::string shortestText(float value);

}  // namespace render
