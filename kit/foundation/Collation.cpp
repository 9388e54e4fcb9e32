#include "kit/foundation/Collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <clocale>
#include <cstdlib>

#include "kit/foundation/HourPattern.h"

namespace kit {

namespace {

bool isPosixDefault(const char* name) {
    const std::string_view n = name;
    return n.empty() || n == "C" || n == "POSIX" || n.starts_with("C.");
}

}  // namespace

struct Collation::Impl {
    std::unique_ptr<icu::Collator> collator;
};

Collation::Collation() : Collation(currentLocaleID()) {}

Collation::Collation(const std::string& localeID) : impl_(std::make_unique<Impl>()) {
    std::unique_ptr<icu::Collator>& collator = impl_->collator;
    UErrorCode status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale::createCanonical(localeID.c_str()), status));
    if (U_FAILURE(status)) {
        collator.reset();
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) collator.reset();
    }
    if (!collator) return;
    // Tertiary strength: case and width decide only between texts that are
    // otherwise the same.
    collator->setStrength(icu::Collator::TERTIARY);
    status = U_ZERO_ERROR;
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
}

Collation::~Collation() = default;

int Collation::compare(std::string_view a, std::string_view b) const {
    const std::unique_ptr<icu::Collator>& collator = impl_->collator;
    if (!collator) return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                              icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) return a.compare(b);
    return static_cast<int>(result);
}

std::string Collation::currentLocaleID() {
    const char* chosen = std::setlocale(LC_COLLATE, nullptr);
    if (chosen == nullptr || isPosixDefault(chosen)) {
        chosen = "";
        for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
            const char* value = std::getenv(variable);
            if (value != nullptr && value[0] != '\0') {
                chosen = value;
                break;
            }
        }
    }
    // ICU's POSIX locale sorts by code point, capitals first; the C locale
    // means no preference here, which is the root collation.
    if (isPosixDefault(chosen)) return "root";
    return HourPattern::icuLocaleID(chosen);
}

}  // namespace kit
