/*
 * Builds an ICU collator for a locale and compares texts with it. Names of the POSIX default order
 * map to ICU's root locale. A locale ICU cannot open falls back to the root collator, and failing
 * that to no collator at all. compare() uses the collator only when both texts are valid UTF-8 and
 * the comparison succeeds; in every other case it uses plain byte order. currentLocaleID() asks
 * setlocale first, then the environment.
 */
#include "kit/foundation/Collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <clocale>
#include <cstdlib>

#include "kit/foundation/HourPattern.h"

namespace kit {

namespace {

// Matches the empty name, "C", "POSIX", any "C.<codeset>" such as "C.UTF-8", and "en_US_POSIX".
bool isPosixDefault(std::string_view name) {
    return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.") || name == "en_US_POSIX";
}

// ICU replaces each ill-formed sequence with U+FFFD while decoding, so the re-encoded bytes differ
// from the input exactly when the input was not valid UTF-8.
bool isValidUTF8(std::string_view text) {
    const icu::UnicodeString decoded =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string back;
    decoded.toUTF8String(back);
    return back == text;
}

// Reduces std::string_view::compare to -1, 0 or 1, the same range compare() returns from the
// collator.
int byteOrder(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return (c > 0) - (c < 0);
}

}  // namespace

struct Collation::Impl {
    std::unique_ptr<icu::Collator> collator;
};

Collation::Collation(Case letterCase, Digits digits) : Collation(currentLocaleID(), letterCase, digits) {}

Collation::Collation(const std::string& localeID, Case letterCase, Digits digits)
    : impl_(std::make_unique<Impl>()) {
    std::unique_ptr<icu::Collator>& collator = impl_->collator;
    const std::string id = isPosixDefault(localeID) ? "root" : localeID;
    UErrorCode status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale::createCanonical(id.c_str()), status));
    if (U_FAILURE(status)) {
        collator.reset();
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) collator.reset();
    }
    // Without a collator, compare() always uses byte order, so the strength and numeric settings
    // below are skipped.
    if (!collator) return;
    // SECONDARY counts base letters and accents but not case; TERTIARY adds case as the last
    // tie-breaker.
    collator->setStrength(letterCase == Case::ignored ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
    status = U_ZERO_ERROR;
    collator->setAttribute(UCOL_NUMERIC_COLLATION, digits == Digits::byValue ? UCOL_ON : UCOL_OFF, status);
}

Collation::~Collation() = default;

int Collation::compare(std::string_view a, std::string_view b) const {
    const std::unique_ptr<icu::Collator>& collator = impl_->collator;
    if (!collator || !isValidUTF8(a) || !isValidUTF8(b)) return byteOrder(a, b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                              icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) return byteOrder(a, b);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

std::string Collation::currentLocaleID() {
    const char* chosen = std::setlocale(LC_COLLATE, nullptr);
    // Passing nullptr only queries LC_COLLATE. A program that never called setlocale reports "C",
    // so the environment is read instead, in the order LC_ALL, LC_COLLATE, LANG; the first
    // non-empty value wins.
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
    if (isPosixDefault(chosen)) return "root";
    return HourPattern::icuLocaleID(chosen);
}

}  // namespace kit
