/*
 * Turns a start date and a mode into an endless run of redraw dates, counted in whole steps of 1
 * or 60 seconds from the reference date. In normal mode, each step that ThemeFade says starts a
 * fade queues fadeEntries extra dates after it. Those queued dates are handed out before the next
 * whole step.
 */
#include "faces/ClockTickSchedule.h"

#include <cmath>
#include <utility>

#include "faces/Theme.h"

namespace tindrel {

namespace {

// 2001-01-01 00:00:00 UTC in seconds since 1970.
constexpr double kReferenceDate = 978307200;

}  // namespace

ClockTickSchedule::Entries::Entries(double first, double step, bool fades, kit::Calendar calendar)
    : t_(first), step_(step), fades_(fades), calendar_(std::move(calendar)) {}

kit::Date ClockTickSchedule::Entries::next() {
    // Queued fade entries come before the next whole step.
    if (!pending_.empty()) {
        const double t = pending_.front();
        pending_.pop_front();
        return kit::Date{kReferenceDate + t};
    }
    const double c = t_;
    t_ += step_;
    const kit::Date date{kReferenceDate + c};
    if (fades_ && ThemeFade::startsFade(date, calendar_)) {
        // A fade starting at step c queues c + 1/60 through c + 30/60, the half second after it; c
        // + 1 follows.
        for (int k = 1; k <= fadeEntries; ++k) pending_.push_back(c + k / 60.0);
    }
    return date;
}

ClockTickSchedule::Entries ClockTickSchedule::entries(kit::Date start, Mode mode,
                                                      const kit::Calendar& calendar) {
    const bool lowFrequency = mode == Mode::lowFrequency;
    const double step = lowFrequency ? 60 : 1;
    // Floors to the step: 125.7 s past the reference in low-frequency mode gives floor(2.095) × 60
    // = 120.
    const double first = std::floor((start.secondsSince1970 - kReferenceDate) / step) * step;
    // Fade entries are added only in normal mode.
    return Entries(first, step, !lowFrequency, calendar);
}

}  // namespace tindrel
