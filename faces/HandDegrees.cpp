/*
 * Turns calendar fields into hand angles at 30 degrees per hour and 6 per minute or second, e.g.
 * 13:30 puts the hour hand at 45.
 */
#include "faces/HandDegrees.h"

#include <cmath>

namespace tindrel {

HandDegrees HandDegrees::at(kit::Date date, const kit::Calendar& calendar, bool minuteSteps) {
    const kit::DateComponents c = calendar.components(date);
    return {
        (std::fmod(double(c.hour), 12.0) + c.minute / 60.0) * 30.0,
        minuteSteps ? c.minute * 6.0 : (c.minute + c.second / 60.0) * 6.0,
        (c.second + c.nanosecond / 1e6 / 1000.0) * 6.0,
    };
}

}  // namespace tindrel
