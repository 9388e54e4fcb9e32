// A cubic Bezier from (0, 0) to (1, 1) through two control points, read as a
// function of x: the pacing of animations (TimingFunction is its face in the
// layers) and the eases faces draw by. The one cubic Bezier solver of the
// system; only the theme fade keeps a solver of its own, five Newton rounds
// that its pictures are defined by.
#pragma once

#include "kit/geometry/Geometry.h"

namespace kit {

class CubicBezier {
public:
    // Control points; x values are clamped to [0, 1] so the curve is a
    // function of x, y values may overshoot.
    constexpr CubicBezier(double x1, double y1, double x2, double y2)
        : x1_(x1 < 0 ? 0 : (x1 > 1 ? 1 : x1)), y1_(y1), x2_(x2 < 0 ? 0 : (x2 > 1 ? 1 : x2)), y2_(y2) {}

    Point controlPoint1() const { return {x1_, y1_}; }
    Point controlPoint2() const { return {x2_, y2_}; }

    // The curve parameter t in [0, 1] whose x is `x`, for x in [0, 1].
    double parameterAt(double x) const;
    // The curve's y where its x equals `x`; x outside [0, 1] (and NaN) is
    // clamped first, so the ends give exactly 0 and 1.
    double valueAt(double x) const;

    friend constexpr bool operator==(const CubicBezier&, const CubicBezier&) = default;

private:
    double x1_, y1_, x2_, y2_;
};

}  // namespace kit
