/*
 * Works out the hour pattern ICU prefers for the process's time locale and keeps it in one
 * process-wide cache. current() returns the cached copy when there is one; otherwise it looks the
 * pattern up outside the lock, through currentLocaleID() and forLocale(), and stores it. The first
 * call also subscribes to kLocaleDidChange, so a later post empties the cache through
 * invalidate(), just as a direct call does.
 */
#include "kit/foundation/HourPattern.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "kit/foundation/NotificationCenter.h"

namespace kit {

namespace {

struct Cache {
    std::mutex mutex;
    std::optional<std::string> pattern;
    NotificationCenter::Token localeObserver;
};

Cache& cache() {
    static Cache* instance = new Cache;  // tokens inside must not die at exit
    return *instance;
}

// "C.UTF-8" and other "C." names count as the default as well, through the prefix test.
bool isPosixDefault(const std::string& name) {
    return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

}  // namespace

std::string HourPattern::icuLocaleID(const std::string& posixLocale) {
    // Drops the codeset and modifier, so "en_GB@euro" becomes "en_GB".
    std::string name = posixLocale.substr(0, posixLocale.find_first_of(".@"));
    if (isPosixDefault(name) || isPosixDefault(posixLocale)) return "en_US_POSIX";
    return name;
}

std::string HourPattern::currentLocaleID() {
    // setlocale answers "C" both when the user chose C and when the program
    // never called setlocale(LC_ALL, ""); the environment settles which.
    if (const char* set = std::setlocale(LC_TIME, nullptr); set != nullptr && !isPosixDefault(set)) {
        return icuLocaleID(set);
    }
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        // An unset or empty variable passes to the next one: LC_ALL="" with LANG="fr_FR.UTF-8"
        // gives "fr_FR".
        if (value != nullptr && value[0] != '\0') return icuLocaleID(value);
    }
    return "en_US_POSIX";
}

std::string HourPattern::forLocale(const std::string& localeID) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::createCanonical(localeID.c_str());
    // A locale ICU cannot make gives the empty string, the same answer as any ICU failure.
    if (locale.isBogus()) return {};
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator) return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"j"), status);
    if (U_FAILURE(status)) return {};
    std::string utf8;
    pattern.toUTF8String(utf8);
    return utf8;
}

std::string HourPattern::current() {
    Cache& c = cache();
    {
        std::lock_guard lock(c.mutex);
        if (c.pattern) return *c.pattern;
        // Registered once only; the token stays in the cache for the life of the process.
        if (!c.localeObserver) {
            c.localeObserver = NotificationCenter::shared().observe(kLocaleDidChange, [] { invalidate(); });
        }
    }
    std::string pattern = forLocale(currentLocaleID());
    std::lock_guard lock(c.mutex);
    c.pattern = pattern;
    return pattern;
}

void HourPattern::invalidate() {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    c.pattern.reset();
}

}  // namespace kit
