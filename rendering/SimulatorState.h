// A simulated clock that a tool can show any clock by: the identifier of the
// clock, and a wall-clock time driven by the monotonic clock that can be
// paused, run faster, slower or backwards, and scrubbed to any moment. Every
// change is announced through objectWillChange before it takes effect.
#pragma once

#include <functional>
#include <string>

#include "kit/foundation/Signal.h"

namespace tindrel {

class SimulatorState {
public:
    // Milliseconds: a monotonic source, and the wall clock since 1970.
    using Clock = std::function<double()>;

    explicit SimulatorState(Clock monotonicMs);
    SimulatorState(Clock monotonicMs, const Clock& wallMs);
    SimulatorState(const SimulatorState&) = delete;
    SimulatorState& operator=(const SimulatorState&) = delete;

    // Declared first: the published fields below announce through it.
    kit::Signal<> objectWillChange;

    // The clock to show; the state does not read it.
    kit::Published<std::string> clockId{objectWillChange, "dunmere"};
    // Assigned directly, these two do not re-anchor, so the simulated time
    // jumps by the difference; setPaused and setSpeed keep it continuous.
    kit::Published<bool> paused{objectWillChange, true};
    // Simulated milliseconds per monotonic millisecond: 0 stands still,
    // negative runs backwards.
    kit::Published<double> speed{objectWillChange, 1.0};

    // Milliseconds since 1970: the anchor while paused, else the anchor
    // advanced by the monotonic time since it times the speed.
    double simulatedNowMs() const;
    // Moves the simulated time to `epochMs`, paused or running. Moments and
    // speeds that are not finite are ignored: they would leave the simulated
    // time without a value.
    void scrub(double epochMs);
    void setSpeed(double speed);
    void setPaused(bool paused);

    double anchorEpochMs() const { return anchorEpochMs_; }
    double anchorMonotonicMs() const { return anchorMonotonicMs_; }

private:
    void reanchor();

    Clock monotonicMs_;
    double anchorEpochMs_;
    double anchorMonotonicMs_;
};

}  // namespace tindrel
