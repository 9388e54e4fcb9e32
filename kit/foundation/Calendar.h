// The Gregorian calendar in a time zone. `current()` follows the user's time
// zone as it is at each call (TZ, /etc/localtime), so nothing caches a zone;
// tests build a calendar for a fixed zone instead.
#pragma once

#include <optional>
#include <string>

#include "kit/foundation/Date.h"

namespace kit {

struct DateComponents {
    int year = 0;
    int month = 0;  // 1...12
    int day = 0;    // 1...31
    int hour = 0;   // 0...23
    int minute = 0;
    int second = 0;
    int nanosecond = 0;
    int weekday = 0;  // 1 = Sunday ... 7 = Saturday
};

class Calendar {
public:
    // The user's calendar in the system's current time zone.
    static Calendar current();
    // A calendar in an IANA zone such as "Europe/Paris" or "UTC"; nothing for
    // an unknown zone.
    static std::optional<Calendar> inTimeZone(const std::string& zoneID);

    std::string timeZoneID() const;
    DateComponents components(Date date) const;
    int hour(Date date) const;
    // Seconds since local midnight, fractions included.
    double secondsOfDay(Date date) const;
    // The moment of the given local date and time; fields are normalised
    // (minute 61 rolls over). nanosecond is honoured.
    Date date(const DateComponents& c) const;
    Date startOfDay(Date date) const;
    int daysInMonth(int year, int month) const;

private:
    explicit Calendar(std::string zone) : zone_(std::move(zone)) {}
    std::string zone_;  // empty: the system's current zone, looked up per call
};

}  // namespace kit
