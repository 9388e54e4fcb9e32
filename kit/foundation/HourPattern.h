// The locale's preferred hour cycle: ICU's best pattern for the skeleton "j"
// in the LC_TIME locale. Cached; `invalidate()` drops the cached answer when
// the locale changes, as does a post of kLocaleDidChange to the shared
// notification center.
#pragma once

#include <string>

namespace kit {

class HourPattern {
public:
    // The pattern, for example "HH" or "h a"; empty when ICU has none.
    static std::string current();
    // The same for a named locale such as "en_US" or "de_DE" (not cached).
    static std::string forLocale(const std::string& localeID);
    static void invalidate();

    // The ICU locale id of the process's LC_TIME locale: the locale set with
    // setlocale, else the environment (LC_ALL, LC_TIME, LANG), without the
    // codeset and modifier; "C" and "POSIX" are "en_US_POSIX".
    static std::string currentLocaleID();
    // "de_DE.UTF-8@euro" -> "de_DE"; "C", "POSIX" and "" -> "en_US_POSIX".
    static std::string icuLocaleID(const std::string& posixLocale);
};

}  // namespace kit
