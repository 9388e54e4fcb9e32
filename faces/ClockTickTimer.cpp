#include "faces/ClockTickTimer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kit/foundation/MediaTime.h"

namespace tindrel {

ClockTickTimer::WallClock ClockTickTimer::systemWallClock() {
    return [] { return kit::Date::now(); };
}

ClockTickTimer::MonotonicClock ClockTickTimer::systemMonotonicClock() {
    return [] { return kit::MediaTime::now(); };
}

ClockTickTimer::ClockTickTimer(ClockTickSchedule::Mode mode, kit::Calendar calendar, WallClock wall,
                               MonotonicClock monotonic)
    : mode_(mode), calendar_(std::move(calendar)), wall_(std::move(wall)), monotonic_(std::move(monotonic)) {
    const kit::Date now = wall_();
    restart(now, monotonic_());
}

void ClockTickTimer::restart(kit::Date now, double monotonic) {
    anchor_ = {now.secondsSince1970, monotonic};
    entries_.emplace(ClockTickSchedule::entries(now, mode_, calendar_));
    shown_ = entries_->next();
    next_ = entries_->next();
    // Inside a fade the latest entry may be one of its extra ones.
    catchUp(now);
}

void ClockTickTimer::catchUp(kit::Date now) {
    while (next_ <= now) {
        shown_ = next_;
        next_ = entries_->next();
    }
}

double ClockTickTimer::step() const {
    return mode_ == ClockTickSchedule::Mode::lowFrequency ? 60 : 1;
}

double ClockTickTimer::wait() const {
    return std::clamp(next_.secondsSince1970 - wall_().secondsSince1970, 0.0, step());
}

kit::Date ClockTickTimer::wake() {
    const kit::Date now = wall_();
    const double monotonic = monotonic_();
    const bool set = std::abs(anchor_.drift(now.secondsSince1970, monotonic)) > stepTolerance;
    // A wake later than a whole step (a busy loop) shows the latest entry
    // that has come, not every one it missed.
    const bool late = now.secondsSince1970 - next_.secondsSince1970 > step();
    if (set || late) {
        restart(now, monotonic);
        return shown_;
    }
    anchor_ = {now.secondsSince1970, monotonic};
    // Due by the host's timer, even should the wall clock be a hair behind it.
    shown_ = next_;
    next_ = entries_->next();
    catchUp(now);
    return shown_;
}

}  // namespace tindrel
