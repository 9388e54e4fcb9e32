// The order in which names are listed to a user: the locale's collation,
// letters compared without regard to case (case only breaks ties), runs of
// digits by their numeric value ("Face 9" before "Face 10").
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kit {

class Collation {
public:
    // For the process's LC_COLLATE locale, or a named ICU locale such as "sv_SE".
    Collation();
    explicit Collation(const std::string& localeID);
    ~Collation();
    Collation(const Collation&) = delete;
    Collation& operator=(const Collation&) = delete;

    // Negative, zero or positive as `a` sorts before, with or after `b`; only
    // texts that differ in nothing the locale sees compare as equal.
    int compare(std::string_view a, std::string_view b) const;
    bool operator()(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }

    // The ICU locale id of LC_COLLATE: the locale set with setlocale, else
    // the environment (LC_ALL, LC_COLLATE, LANG).
    static std::string currentLocaleID();

private:
    struct Impl;  // ICU's collator; none when ICU has none, and then code-unit order
    std::unique_ptr<Impl> impl_;
};

}  // namespace kit
