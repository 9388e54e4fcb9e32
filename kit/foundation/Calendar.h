// The Gregorian calendar in a time zone. `current()` follows the user's time
// zone as it is at each call (TZ, /etc/localtime), so nothing caches a zone;
// tests build a calendar for a fixed zone instead.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "kit/foundation/Date.h"

namespace kit {

struct DateComponents {
    int year = 0;   // astronomical: 0 is 1 BC
    int month = 0;  // 1...12
    int day = 0;    // 1...31
    int hour = 0;   // 0...23
    int minute = 0;
    int second = 0;
    int nanosecond = 0;  // 0...999999999, the fraction below the second
    int weekday = 0;     // 1 = Sunday ... 7 = Saturday
};

// Proleptic Gregorian: the Julian calendar before 1582 is not modelled.
// A date that is not finite has all components 0.
class Calendar {
public:
    // The user's calendar in the system's current time zone, looked up again
    // by every member call (cheap enough for one call per frame).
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
    // (minute 61 rolls over). nanosecond is honoured. A wall time that a
    // daylight-saving change skips is read with the offset before the change
    // (02:30 becomes 03:30); one that occurs twice means the first.
    Date date(const DateComponents& c) const;
    Date startOfDay(Date date) const;
    // Month 13 is January of the next year, month 0 December of the previous.
    int daysInMonth(int year, int month) const;

    // The IANA id in a path into the zoneinfo database, such as the target of
    // /etc/localtime ("../usr/share/zoneinfo/Europe/Paris" -> "Europe/Paris");
    // empty when the path is not in one.
    static std::string zoneIDFromZoneinfoPath(const std::string& path);

private:
    explicit Calendar(std::string zone) : zone_(std::move(zone)) {}
    std::string zone_;  // empty: the system's current zone, looked up per call
};

}  // namespace kit
