// The hand angles of an analog dial, in degrees clockwise from twelve
// o'clock: the one formula behind every analog face and renderer.
#pragma once

#include "kit/foundation/Calendar.h"
#include "kit/foundation/Date.h"

namespace tindrel {

struct HandDegrees {
    double hour = 0;    // ignores the seconds
    double minute = 0;  // whole seconds only: steps of 0.1 degree, or of 6 when stepping by minutes
    double second = 0;  // sweeps with the fraction of the second

    // `minuteSteps`: the minute hand stands on whole minutes, as in a dimmed
    // frame that is redrawn once a minute.
    static HandDegrees at(kit::Date date, const kit::Calendar& calendar, bool minuteSteps = false);
};

}  // namespace tindrel
