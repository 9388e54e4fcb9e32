// Where a moment stands in the twelve-hour cycle: the hour of the cycle and
// the minutes into that hour. The Ostrevel and Caddrel clocks, faces and
// renderers alike, fill their hours by it.
#pragma once

#include "kit/foundation/Calendar.h"
#include "kit/foundation/Date.h"

namespace tindrel {

struct TwelveHourProgress {
    int hour12 = 0;       // 0 ... 11
    double minutes = 0;   // into the hour, with the seconds unless whole minutes were asked
    double fraction = 0;  // minutes / 60

    static TwelveHourProgress at(kit::Date date, bool wholeMinutes, const kit::Calendar& calendar);
};

}  // namespace tindrel
