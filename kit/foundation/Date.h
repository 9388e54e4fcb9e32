// A moment in time as seconds since 1970-01-01 00:00:00 UTC.
#pragma once

#include <compare>

namespace kit {

struct Date {
    double secondsSince1970 = 0;

    static Date now();
    static Date fromMilliseconds(double ms) { return Date{ms / 1000.0}; }
    double milliseconds() const { return secondsSince1970 * 1000.0; }
    Date adding(double seconds) const { return Date{secondsSince1970 + seconds}; }

    friend auto operator<=>(const Date&, const Date&) = default;
};

}  // namespace kit
