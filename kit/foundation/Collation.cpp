#include "kit/foundation/Collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <clocale>
#include <cstdlib>
#include <memory>

#include "kit/foundation/HourPattern.h"

namespace kit {

namespace {

bool isValidUTF8(const std::string& text) {
    icu::UnicodeString decoded = icu::UnicodeString::fromUTF8(text);
    std::string back;
    decoded.toUTF8String(back);
    return back == text;
}

int byteOrder(const std::string& a, const std::string& b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

std::string Collation::currentLocaleID() {
    if (const char* set = std::setlocale(LC_COLLATE, nullptr); set != nullptr) {
        const std::string id = HourPattern::icuLocaleID(set);
        if (id != "en_US_POSIX") return id;
    }
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') return HourPattern::icuLocaleID(value);
    }
    return "en_US_POSIX";
}

int Collation::compareIgnoringCase(const std::string& a, const std::string& b) {
    return compareIgnoringCase(a, b, currentLocaleID());
}

int Collation::compareIgnoringCase(const std::string& a, const std::string& b, const std::string& localeID) {
    if (!isValidUTF8(a) || !isValidUTF8(b)) return byteOrder(a, b);
    UErrorCode status = U_ZERO_ERROR;
    // The POSIX locale's collator is a plain code-point order; the root order
    // is what a reader expects instead.
    const std::string id = localeID == "en_US_POSIX" ? "" : localeID;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(id.c_str()), status));
    if (U_FAILURE(status) || !collator) return byteOrder(a, b);
    // Secondary strength: base letters and accents count, case does not.
    collator->setStrength(icu::Collator::SECONDARY);
    const UCollationResult result = collator->compareUTF8(a, b, status);
    if (U_FAILURE(status)) return byteOrder(a, b);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

}  // namespace kit
