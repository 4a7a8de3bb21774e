// Number texts in the C locale, whatever locale the host process has set: a host running with a
// decimal-comma locale must still see "0.50" and get the same values back from its texts.
#pragma once

#include <string>

namespace mpc {

// printf's "%.*f" in the C locale (a negative precision means 6, as in printf).
std::string formatFixed(double value, int precision);
// printf's "%.9g" in the C locale.
std::string formatShortest9(double value);
// strtod in the C locale. Returns false when no character was consumed.
bool parseNumber(const char* text, double& value);

}  // namespace mpc
