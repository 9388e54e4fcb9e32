// Wall-clock dates for display-frame timestamps: anchored to the system clock
// and advanced by the monotonic media clock between anchorings, so one frame
// costs no system-clock read and frames never jitter against each other.
#pragma once

#include <functional>

#include "kit/foundation/ClockAnchor.h"
#include "kit/foundation/Date.h"

namespace tindrel {

class TimeProvider {
public:
    using Clock = std::function<double()>;

    // now: wall-clock milliseconds since 1970; monotonic: media-time seconds;
    // boot: seconds on a clock that keeps running while the machine sleeps.
    explicit TimeProvider(Clock now = defaultNow(), const Clock& monotonic = defaultMonotonic(),
                          bool reducedMotion = false, Clock boot = defaultBoot());
    virtual ~TimeProvider() = default;

    // The date for monotonic time t (same clock as `monotonic`).
    virtual kit::Date wallTime(double t);

    bool reducedMotion = false;

    static Clock defaultNow();
    static Clock defaultMonotonic();
    static Clock defaultBoot();

private:
    void anchor(double t);

    Clock nowMs_;
    Clock boot_;
    double anchorMs_ = 0;
    double anchorMonotonic_ = 0;
    kit::ClockAnchor bootAnchor_;
    static constexpr double reanchorIntervalSec = 60.0;
    // The monotonic clock stops while the machine sleeps; once it falls this far
    // behind the boot clock the anchor is stale however recent it looks.
    static constexpr double suspendDriftSec = 1.0;
};

}  // namespace tindrel
