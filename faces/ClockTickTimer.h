// A ClockTickSchedule followed on the wall clock by a host whose timers run on
// the monotonic clock: the entry to show at each wake and how long to wait for
// the next. The host is woken at least once a second, entry or not, to compare
// the clocks: a wall clock set back or forward (by NTP, by the user, across a
// suspend), or a change of time zone, starts the schedule afresh at the
// present, so the face is right again within a second however far apart its
// entries are, at no cost that grows with the step.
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

    // The longest the host waits between two looks at the clocks.
    static constexpr double lookInterval = 1;

    // Starts the schedule at the present.
    ClockTickTimer(ClockTickSchedule::Mode mode, kit::Calendar calendar, WallClock wall = systemWallClock(),
                   MonotonicClock monotonic = systemMonotonicClock());

    // The entry to show: the latest that has come.
    kit::Date shown() const { return shown_; }
    // Seconds from now until the host wakes the timer: the next entry, or a
    // look at the clocks before it, at most lookInterval away.
    double wait() const;
    // The wait is over: moves on to the entry to show and returns it, or
    // nothing when this was a look that found nothing new to show.
    std::optional<kit::Date> wake();

private:
    double step() const;
    // `offset`: the zone's, at `now`.
    void restart(kit::Date now, double monotonic, double offset);
    void catchUp(kit::Date now);
    // Seconds the calendar's time zone is ahead of UTC at `date`.
    double offset(kit::Date date) const;

    ClockTickSchedule::Mode mode_;
    kit::Calendar calendar_;
    WallClock wall_;
    MonotonicClock monotonic_;
    // The clocks as read at the last start or wake, and the zone's offset
    // then: a face shows another time for the same moment once it changes.
    kit::ClockAnchor anchor_;
    double offset_ = 0;
    std::optional<ClockTickSchedule::Entries> entries_;
    kit::Date shown_;
    kit::Date next_;
};

}  // namespace tindrel
