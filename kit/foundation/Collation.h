// Comparing texts the way people sort them: by the collation rules of the
// user's locale, ignoring case (differences of letters and accents count,
// differences of case do not).
#pragma once

#include <string>

namespace kit {

struct Collation {
    // Negative, zero or positive as `a` sorts before, with or after `b` in
    // the collation locale (LC_COLLATE, else LC_ALL or LANG; the root order
    // for C and POSIX). Texts that are not UTF-8 compare by their bytes.
    static int compareIgnoringCase(const std::string& a, const std::string& b);
    // The same in a named locale ("en_US", "sv_SE").
    static int compareIgnoringCase(const std::string& a, const std::string& b, const std::string& localeID);
    // The ICU locale id that compareIgnoringCase(a, b) uses.
    static std::string currentLocaleID();
};

}  // namespace kit
