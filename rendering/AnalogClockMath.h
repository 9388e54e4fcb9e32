// Hand angles of an analog dial, in degrees clockwise from twelve o'clock.
#pragma once

#include "kit/foundation/Calendar.h"
#include "kit/foundation/Date.h"

namespace tindrel {

struct AnalogClockMath {
    struct Hands {
        double hour;    // ignores seconds
        double minute;  // whole seconds only: steps of 0.1 degree
        double second;  // sweeps with the fraction of the second
    };
    static Hands handDegrees(kit::Date date, const kit::Calendar& calendar);
};

}  // namespace tindrel
