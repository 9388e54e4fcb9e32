/*
 * Derives simulated time from an anchor pair (epoch and monotonic milliseconds) and a speed. A
 * change of speed or pause first folds the time elapsed so far into the anchor.
 */
#include "rendering/SimulatorState.h"

#include <cmath>
#include <utility>

#include "kit/foundation/Date.h"

namespace tindrel {

SimulatorState::SimulatorState(Clock monotonicMs)
    : SimulatorState(std::move(monotonicMs), [] { return kit::Date::now().milliseconds(); }) {}

SimulatorState::SimulatorState(Clock monotonicMs, const Clock& wallMs)
    : monotonicMs_(std::move(monotonicMs)), anchorEpochMs_(wallMs()), anchorMonotonicMs_(monotonicMs_()) {}

double SimulatorState::simulatedNowMs() const {
    if (paused) return anchorEpochMs_;
    // For example, an anchor of 1000 ms with 500 monotonic ms elapsed at speed 2 gives 2000 ms.
    return anchorEpochMs_ + (monotonicMs_() - anchorMonotonicMs_) * speed.get();
}

void SimulatorState::reanchor() {
    // Must read the old time before the monotonic anchor moves.
    anchorEpochMs_ = simulatedNowMs();
    anchorMonotonicMs_ = monotonicMs_();
}

void SimulatorState::scrub(double epochMs) {
    if (!std::isfinite(epochMs)) return;
    anchorEpochMs_ = epochMs;
    anchorMonotonicMs_ = monotonicMs_();
    // Announced by hand, because the anchors are not published fields.
    objectWillChange.send();
}

void SimulatorState::setSpeed(double newSpeed) {
    if (newSpeed == speed.get() || !std::isfinite(newSpeed)) return;
    // The elapsed time is counted at the old speed before the new one applies.
    reanchor();
    speed = newSpeed;
}

void SimulatorState::setPaused(bool newPaused) {
    if (newPaused == paused.get()) return;
    reanchor();
    paused = newPaused;
}

}  // namespace tindrel
