// Moments for tests in UTC, whatever the machine's zone: on the fixture day
// most tests use, 16 December 2026, or on any other.
#pragma once

#include "kit/foundation/Calendar.h"

namespace tindrel::testing {

inline kit::Calendar utc() {
    return *kit::Calendar::inTimeZone("UTC");
}

inline kit::Date utcDate(int year, int month, int day, int hour, int minute, int second, int nanosecond = 0) {
    return utc().date({.year = year,
                       .month = month,
                       .day = day,
                       .hour = hour,
                       .minute = minute,
                       .second = second,
                       .nanosecond = nanosecond});
}

// A moment of the fixture day (or of another day of its month).
inline kit::Date at(int hour, int minute, int second, int nanosecond = 0, int day = 16) {
    return utcDate(2026, 12, day, hour, minute, second, nanosecond);
}

}  // namespace tindrel::testing
