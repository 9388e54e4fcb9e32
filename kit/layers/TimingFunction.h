// The pacing of an animation: a cubic Bezier from (0, 0) to (1, 1) whose two
// control points map the elapsed fraction of a duration to the fraction of the
// change shown, solved by the system's one cubic Bezier solver.
#pragma once

#include "kit/geometry/CubicBezier.h"
#include "kit/geometry/Geometry.h"

namespace kit {

class TimingFunction {
public:
    // Control points; x values are clamped to [0, 1] so the curve is a
    // function of time, y values may overshoot.
    constexpr TimingFunction(double x1, double y1, double x2, double y2) : curve_(x1, y1, x2, y2) {}
    constexpr TimingFunction() : TimingFunction(0, 0, 1, 1) {}

    static constexpr TimingFunction linear() { return {0, 0, 1, 1}; }
    static constexpr TimingFunction easeIn() { return {0.42, 0, 1, 1}; }
    static constexpr TimingFunction easeOut() { return {0, 0, 0.58, 1}; }
    static constexpr TimingFunction easeInEaseOut() { return {0.42, 0, 0.58, 1}; }
    // What animations use when a transaction names no timing function.
    static constexpr TimingFunction defaultTiming() { return {0.25, 0.1, 0.25, 1}; }

    Point controlPoint1() const { return curve_.controlPoint1(); }
    Point controlPoint2() const { return curve_.controlPoint2(); }

    // The curve's y where its x equals `fraction`; fractions outside [0, 1]
    // (and NaN) are clamped first, so the ends give exactly 0 and 1.
    double valueAt(double fraction) const { return curve_.valueAt(fraction); }

    friend constexpr bool operator==(const TimingFunction&, const TimingFunction&) = default;

private:
    CubicBezier curve_;
};

}  // namespace kit
