// Finding a decimal-comma locale, for the tests that our number texts stay in the C locale
// whatever locale the host has set.
#pragma once

namespace testfx {

// The name of an installed locale whose decimal separator is a comma, or null (Debian installs
// them all with locales-all).
const char* decimalCommaLocale();

}  // namespace testfx
