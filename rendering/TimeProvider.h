// Wall-clock dates for display-frame timestamps: anchored to the system clock
// and advanced by the monotonic media clock between anchorings, so frames
// never jitter against each other. Every call reads both clocks to compare
// them, so a clock that was set, a step of NTP or a machine back from sleep
// shows at the next frame rather than at the next anchoring.
#pragma once

#include <functional>

#include "kit/foundation/ClockAnchor.h"
#include "kit/foundation/Date.h"

namespace tindrel {

class TimeProvider {
public:
    using Clock = std::function<double()>;

    // now: wall-clock milliseconds since 1970; monotonic: media-time seconds,
    // the clock of the timestamps given to wallTime().
    explicit TimeProvider(Clock now = defaultNow(), Clock monotonic = defaultMonotonic(),
                          bool reducedMotion = false);
    virtual ~TimeProvider() = default;

    // The date for monotonic time t (same clock as `monotonic`).
    virtual kit::Date wallTime(double t);

    bool reducedMotion = false;

    static Clock defaultNow();
    static Clock defaultMonotonic();

private:
    void anchor(double wallMs, double monotonic);

    Clock nowMs_;
    Clock monotonic_;
    // Kept whole: seconds since 1970 in a double are good to a fraction of a
    // microsecond only, and an anchored date is exactly the wall clock's.
    double anchorMs_ = 0;
    // The two clocks as read at the last anchoring, in seconds. They move
    // apart when the wall clock is set, and when the machine sleeps (the
    // monotonic clock stands still while the wall clock runs on).
    kit::ClockAnchor clocks_;
    // Within the tolerance the anchor is renewed this often all the same, so
    // what little the clocks drift never builds up.
    static constexpr double reanchorIntervalSec = 60.0;
};

}  // namespace tindrel
