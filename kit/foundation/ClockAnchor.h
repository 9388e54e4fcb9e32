// Two clocks read at one moment, so that later readings tell how far one has
// moved apart from the monotonic clock since: a wall clock that was set, or a
// monotonic clock that stood still while the machine slept.
#pragma once

#include <cmath>

namespace kit {

struct ClockAnchor {
    double other = 0;      // seconds on the clock compared
    double monotonic = 0;  // seconds on the monotonic clock, read at the same moment

    // Below this, the clocks differ by drift and by the moments between two
    // readings; beyond it one was set, or stood still while the other ran.
    static constexpr double tolerance = 0.1;

    // Seconds the other clock has gained on the monotonic one since the
    // anchor; negative when it lost (was set back).
    double drift(double otherNow, double monotonicNow) const {
        return (otherNow - other) - (monotonicNow - monotonic);
    }
    // Whether the clocks have moved apart by more than the tolerance either way.
    bool movedApart(double otherNow, double monotonicNow) const {
        return std::abs(drift(otherNow, monotonicNow)) > tolerance;
    }
};

}  // namespace kit
