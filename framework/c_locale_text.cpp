#include "c_locale_text.h"

#include <locale.h>
#include <charconv>
#include <clocale>
#include <cstdlib>

namespace mpc {

std::string formatFixed(double value, int precision) {
    if (precision < 0) precision = 6;
    // Largest float has 39 integer digits; leave room for sign, point and every decimal.
    std::string text(48 + static_cast<std::size_t>(precision), '\0');
    auto result = std::to_chars(text.data(), text.data() + text.size(), value,
                                std::chars_format::fixed, precision);
    text.resize(result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - text.data()) : 0);
    return text;
}

std::string formatShortest9(double value) {
    char buffer[48];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 9);
    return std::string(buffer, result.ec == std::errc() ? result.ptr : buffer);
}

bool parseNumber(const char* text, double& value) {
    // Made once and kept for the life of the library; strtod_l never consults the global locale.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    const double parsed = cLocale ? strtod_l(text, &end, cLocale) : std::strtod(text, &end);
    if (end == text) return false;
    value = parsed;
    return true;
}

}  // namespace mpc
