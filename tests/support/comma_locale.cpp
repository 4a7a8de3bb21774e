/*
 * Tries a fixed list of locale names and returns the first that loads with exactly a comma as its
 * radix character, leaving the locale in use unchanged.
 */
#include "comma_locale.h"

#include <langinfo.h>
#include <locale.h>
#include <cstring>
#include <initializer_list>

namespace testfx {

const char* decimalCommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8",
                             "it_IT.UTF-8", "es_ES.UTF-8", "pt_BR.UTF-8", "ru_RU.UTF-8", "de_DE"}) {
        locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
        if (l == nullptr) continue;
        const bool comma = std::strcmp(nl_langinfo_l(RADIXCHAR, l), ",") == 0;
        // The result is a string literal, so it outlives the freed locale.
        freelocale(l);
        if (comma) return name;
    }
    return nullptr;
}

}  // namespace testfx
