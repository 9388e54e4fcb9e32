// A ClockTickSchedule followed on the wall clock by a host whose timers run on
// the monotonic clock: the entry to show at each wake and how long to wait for
// the next. A wall clock set back or forward between two wakes (by NTP, by
// the user, across a suspend) starts the schedule afresh at the present, so
// the face is right again at the first wake after the step, at no cost that
// grows with the step.
#pragma once

#include <functional>
#include <optional>

#include "faces/ClockTickSchedule.h"
#include "kit/foundation/Calendar.h"
#include "kit/foundation/ClockAnchor.h"
#include "kit/foundation/Date.h"

namespace tindrel {

class ClockTickTimer {
public:
    using WallClock = std::function<kit::Date()>;
    // Seconds on the clock the host's timers run on.
    using MonotonicClock = std::function<double()>;

    static WallClock systemWallClock();
    static MonotonicClock systemMonotonicClock();

    // Below this, the clocks differ by drift and by the moments between the
    // two readings; beyond it the wall clock was set.
    static constexpr double stepTolerance = 0.1;

    // Starts the schedule at the present.
    ClockTickTimer(ClockTickSchedule::Mode mode, kit::Calendar calendar, WallClock wall = systemWallClock(),
                   MonotonicClock monotonic = systemMonotonicClock());

    // The entry to show: the latest that has come.
    kit::Date shown() const { return shown_; }
    // Seconds from now until the next entry, at most one step of the schedule.
    double wait() const;
    // The wait is over: moves on to the entry to show and returns it.
    kit::Date wake();

private:
    double step() const;
    void restart(kit::Date now, double monotonic);
    void catchUp(kit::Date now);

    ClockTickSchedule::Mode mode_;
    kit::Calendar calendar_;
    WallClock wall_;
    MonotonicClock monotonic_;
    // The clocks as read at the last start or wake.
    kit::ClockAnchor anchor_;
    std::optional<ClockTickSchedule::Entries> entries_;
    kit::Date shown_;
    kit::Date next_;
};

}  // namespace tindrel
