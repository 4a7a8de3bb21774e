/*
 * Converts between numbers and text with charconv, which ignores the locale.
 */
#include "number_text.h"

#include <charconv>
#include <cmath>

namespace render {

bool parseWholeNumber(const std::string& text, double& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;  // from_chars takes no plus sign
    double parsed = 0.0;
    const auto result = std::from_chars(begin, end, parsed, std::chars_format::general);
    // Parsing "75 Hz" stops at the space, short of end, so it is refused; value stays untouched on
    // refusal.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

std::string shortestText(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so result.ptr marks the end.
    return std::string(buffer, result.ptr);
}

}  // namespace render
