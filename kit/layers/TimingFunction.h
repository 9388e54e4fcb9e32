// The pacing of an animation: a cubic Bezier from (0, 0) to (1, 1) whose two
// control points map the elapsed fraction of a duration to the fraction of the
// change shown. The one cubic Bezier helper of the system.
#pragma once

#include "kit/geometry/Geometry.h"

namespace kit {

class TimingFunction {
public:
    // Control points; x values are clamped to [0, 1] so the curve is a
    // function of time, y values may overshoot.
    constexpr TimingFunction(double x1, double y1, double x2, double y2)
        : x1_(x1 < 0 ? 0 : (x1 > 1 ? 1 : x1)), y1_(y1), x2_(x2 < 0 ? 0 : (x2 > 1 ? 1 : x2)), y2_(y2) {}
    constexpr TimingFunction() : TimingFunction(0, 0, 1, 1) {}

    static constexpr TimingFunction linear() { return {0, 0, 1, 1}; }
    static constexpr TimingFunction easeIn() { return {0.42, 0, 1, 1}; }
    static constexpr TimingFunction easeOut() { return {0, 0, 0.58, 1}; }
    static constexpr TimingFunction easeInEaseOut() { return {0.42, 0, 0.58, 1}; }
    // What animations use when a transaction names no timing function.
    static constexpr TimingFunction defaultTiming() { return {0.25, 0.1, 0.25, 1}; }

    Point controlPoint1() const { return {x1_, y1_}; }
    Point controlPoint2() const { return {x2_, y2_}; }

    // The curve's y where its x equals `fraction`; fractions outside [0, 1]
    // (and NaN) are clamped first, so the ends give exactly 0 and 1.
    double valueAt(double fraction) const;

    friend constexpr bool operator==(const TimingFunction&, const TimingFunction&) = default;

private:
    double x1_, y1_, x2_, y2_;
};

}  // namespace kit
