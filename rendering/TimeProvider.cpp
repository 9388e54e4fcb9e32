#include "rendering/TimeProvider.h"

#include <cmath>

#include "kit/foundation/MediaTime.h"

namespace tindrel {

TimeProvider::Clock TimeProvider::defaultNow() {
    return [] { return kit::Date::now().milliseconds(); };
}

TimeProvider::Clock TimeProvider::defaultMonotonic() {
    return [] { return kit::MediaTime::now(); };
}

TimeProvider::Clock TimeProvider::defaultBoot() {
    return [] { return kit::MediaTime::bootNow(); };
}

TimeProvider::TimeProvider(Clock now, const Clock& monotonic, bool reducedMotion, Clock boot)
    : reducedMotion(reducedMotion), nowMs_(std::move(now)), boot_(std::move(boot)) {
    anchorMs_ = nowMs_();
    anchorMonotonic_ = monotonic();
    bootAnchor_ = {boot_(), anchorMonotonic_};
}

void TimeProvider::anchor(double t) {
    anchorMs_ = nowMs_();
    anchorMonotonic_ = t;
    bootAnchor_ = {boot_(), t};
}

kit::Date TimeProvider::wallTime(double t) {
    if (t - anchorMonotonic_ > reanchorIntervalSec) {
        anchor(t);
    } else if (t >= anchorMonotonic_ && bootAnchor_.drift(boot_(), t) > suspendDriftSec) {
        anchor(t);
    }
    double ms = (t - anchorMonotonic_) * 1000.0 + anchorMs_;
    if (reducedMotion) ms = std::floor(ms / 1000.0) * 1000.0;
    return kit::Date::fromMilliseconds(ms);
}

}  // namespace tindrel
