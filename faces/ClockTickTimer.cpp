#include "faces/ClockTickTimer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kit/foundation/MediaTime.h"

namespace tindrel {

namespace {

constexpr double kDay = 86400;

}  // namespace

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
    restart(now, monotonic_(), offset(now));
}

void ClockTickTimer::restart(kit::Date now, double monotonic, double offset) {
    anchor_ = {now.secondsSince1970, monotonic};
    offset_ = offset;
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

double ClockTickTimer::offset(kit::Date date) const {
    return calendar_.secondsOfDay(date) - std::fmod(date.secondsSince1970, kDay);
}

double ClockTickTimer::wait() const {
    const double remaining = std::max(next_.secondsSince1970 - wall_().secondsSince1970, 0.0);
    if (remaining <= lookInterval) return remaining;
    // A look lands at least half a look before the entry, well clear of the
    // moment it is due, so that wake() tells the two apart.
    return std::min(lookInterval, remaining / 2);
}

std::optional<kit::Date> ClockTickTimer::wake() {
    const kit::Date now = wall_();
    const double monotonic = monotonic_();
    const bool set = anchor_.movedApart(now.secondsSince1970, monotonic);
    const double offsetNow = offset(now);
    // Offsets a day apart are the same, read on either side of midnight.
    const bool zoneChanged =
        std::abs(std::remainder(offsetNow - offset_, kDay)) > kit::ClockAnchor::tolerance;
    // A wake later than a whole step (a busy loop) shows the latest entry
    // that has come, not every one it missed.
    const bool late = now.secondsSince1970 - next_.secondsSince1970 > step();
    if (set || zoneChanged || late) {
        restart(now, monotonic, offsetNow);
        return shown_;
    }
    anchor_ = {now.secondsSince1970, monotonic};
    // The clocks agree within the tolerance, so an entry's wake may find the
    // wall clock that little behind it, and a look finds it further off.
    if (now.secondsSince1970 < next_.secondsSince1970 - kit::ClockAnchor::tolerance) return std::nullopt;
    shown_ = next_;
    next_ = entries_->next();
    catchUp(now);
    return shown_;
}

}  // namespace tindrel
