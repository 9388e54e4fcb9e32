/*
 * Turns a frame's media-time timestamp into a wall-clock date by offsetting it from an anchor, a
 * pair of readings of both clocks taken together. The constructor sets the first anchor, and
 * wallTime() renews it when the two clocks have moved apart or a minute of media time has passed
 * since the last one.
 */
#include "rendering/TimeProvider.h"

#include <cmath>
#include <utility>

#include "kit/foundation/MediaTime.h"

namespace tindrel {

TimeProvider::Clock TimeProvider::defaultNow() {
    return [] { return kit::Date::now().milliseconds(); };
}

TimeProvider::Clock TimeProvider::defaultMonotonic() {
    return [] { return kit::MediaTime::now(); };
}

TimeProvider::TimeProvider(Clock now, Clock monotonic, bool reducedMotion)
    : reducedMotion(reducedMotion), nowMs_(std::move(now)), monotonic_(std::move(monotonic)) {
    const double wallMs = nowMs_();
    anchor(wallMs, monotonic_());
}

void TimeProvider::anchor(double wallMs, double monotonic) {
    anchorMs_ = wallMs;
    clocks_ = {wallMs / 1000.0, monotonic};
}

kit::Date TimeProvider::wallTime(double t) {
    // Read together, the clocks tell whether the anchor still holds; t is
    // the frame's target, a little ahead of them.
    const double wallMs = nowMs_();
    const double monotonic = monotonic_();
    if (clocks_.movedApart(wallMs / 1000.0, monotonic) || monotonic - clocks_.monotonic > reanchorIntervalSec)
        anchor(wallMs, monotonic);
    // Example: anchored at 1000 ms wall and 5.0 s media, a frame at t = 5.25 gives 1250 ms.
    double ms = (t - clocks_.monotonic) * 1000.0 + anchorMs_;
    if (reducedMotion) ms = std::floor(ms / 1000.0) * 1000.0;
    return kit::Date::fromMilliseconds(ms);
}

}  // namespace tindrel
