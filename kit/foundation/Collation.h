// The order in which texts are listed to a user: the collation of the user's
// locale (or a named one), with letters and accents counted, and case and runs
// of digits treated as the caller's list asks.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kit {

class Collation {
public:
    enum class Case {
        ignored,     // "Alpha" and "alpha" compare as equal
        breaksTies,  // case decides only between texts that are otherwise equal
    };
    enum class Digits {
        asText,   // "clock 10" before "clock 2"
        byValue,  // "Face 9" before "Face 10"
    };

    // For the collation locale of the process (see currentLocaleID()).
    explicit Collation(Case letterCase = Case::breaksTies, Digits digits = Digits::byValue);
    // For a named ICU locale such as "sv_SE"; "root" is the locale-neutral order.
    explicit Collation(const std::string& localeID, Case letterCase = Case::breaksTies,
                       Digits digits = Digits::byValue);
    ~Collation();
    Collation(const Collation&) = delete;
    Collation& operator=(const Collation&) = delete;

    // Negative, zero or positive as `a` sorts before, with or after `b`.
    // Texts that are not UTF-8 compare by their bytes.
    int compare(std::string_view a, std::string_view b) const;
    bool operator()(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }

    // The ICU locale id of LC_COLLATE: the locale set with setlocale, else
    // the environment (LC_ALL, LC_COLLATE, LANG); "root" for C and POSIX,
    // whose own collation is a plain code-point order nobody reads by.
    static std::string currentLocaleID();

private:
    struct Impl;  // ICU's collator; none when ICU has none, and then byte order
    std::unique_ptr<Impl> impl_;
};

}  // namespace kit
