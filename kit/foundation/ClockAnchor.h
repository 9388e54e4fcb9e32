// Two clocks read at one moment, so that later readings tell how far one has
// moved apart from the monotonic clock since: a wall clock that was set, or a
// monotonic clock that stood still while the machine slept.
#pragma once

namespace kit {

struct ClockAnchor {
    double other = 0;      // seconds on the clock compared
    double monotonic = 0;  // seconds on the monotonic clock, read at the same moment

    // Seconds the other clock has gained on the monotonic one since the
    // anchor; negative when it lost (was set back).
    double drift(double otherNow, double monotonicNow) const {
        return (otherNow - other) - (monotonicNow - monotonic);
    }
};

}  // namespace kit
