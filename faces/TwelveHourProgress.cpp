/*
 * Places a date in the twelve-hour cycle as hour 0 to 11 plus minutes and their share of the hour.
 */
#include "faces/TwelveHourProgress.h"

namespace tindrel {

TwelveHourProgress TwelveHourProgress::at(kit::Date date, bool wholeMinutes, const kit::Calendar& calendar) {
    const kit::DateComponents c = calendar.components(date);
    TwelveHourProgress p;
    p.hour12 = c.hour % 12;
    p.minutes = c.minute;
    // Nanoseconds become milliseconds and then minutes, so 5e8 ns adds 1/120 of a minute.
    if (!wholeMinutes) p.minutes += c.second / 60.0 + c.nanosecond / 1e6 / 60000;
    p.fraction = p.minutes / 60;
    return p;
}

}  // namespace tindrel
