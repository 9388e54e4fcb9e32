// The locale's preferred hour cycle: ICU's best pattern for the skeleton "j"
// in the LC_TIME locale. Cached; `invalidate()` drops the cached answer when
// the locale changes.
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
};

}  // namespace kit
