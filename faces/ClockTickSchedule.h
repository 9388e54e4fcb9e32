// When a face host redraws a face that changes once a second: on every whole
// second (every whole minute in low-frequency mode), and 60 times a second
// through the half second in which the automatic theme fades at 06:00:00 and
// 18:00:00, so that the fade is seen.
#pragma once

#include <deque>

#include "kit/foundation/Calendar.h"
#include "kit/foundation/Date.h"

namespace tindrel {

class ClockTickSchedule {
public:
    enum class Mode { normal, lowFrequency };

    // The moments in order, without end.
    class Entries {
    public:
        kit::Date next();

    private:
        friend class ClockTickSchedule;
        Entries(double first, double step, bool fades, kit::Calendar calendar);

        double t_;  // seconds since the reference date of the next whole step
        double step_;
        bool fades_;
        kit::Calendar calendar_;
        std::deque<double> pending_;
    };

    // Extra entries 1/60 s apart after the start of a fade.
    static constexpr int fadeEntries = 30;

    // The first entry is the whole second (or minute) at or before `start`;
    // minutes are whole on the reference-date scale (2001-01-01 UTC), which
    // is whole minutes of UTC.
    static Entries entries(kit::Date start, Mode mode, const kit::Calendar& calendar);
};

}  // namespace tindrel
