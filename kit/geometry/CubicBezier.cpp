#include "kit/geometry/CubicBezier.h"

#include <cmath>

namespace kit {

namespace {

// One coordinate of the Bezier through 0, p1, p2, 1 in polynomial form.
struct Cubic {
    double a = 0, b = 0, c = 0;
    Cubic(double p1, double p2) {
        c = 3 * p1;
        b = 3 * (p2 - p1) - c;
        a = 1 - c - b;
    }
    double at(double t) const { return ((a * t + b) * t + c) * t; }
    double slope(double t) const { return (3 * a * t + 2 * b) * t + c; }
};

constexpr double kEpsilon = 1e-12;

}  // namespace

double CubicBezier::parameterAt(double x) const {
    const Cubic curve(x1_, x2_);

    // Newton's method converges in a few steps for every sensible curve; the
    // bisection below catches flat spots where the slope vanishes.
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double error = curve.at(t) - x;
        if (std::fabs(error) < kEpsilon) return t;
        const double d = curve.slope(t);
        if (std::fabs(d) < 1e-9) break;
        t -= error / d;
    }
    double lo = 0, hi = 1;
    t = x;
    for (int i = 0; i < 64; ++i) {
        const double v = curve.at(t);
        if (std::fabs(v - x) < kEpsilon) break;
        if (v < x)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return t;
}

double CubicBezier::valueAt(double x) const {
    if (!(x > 0)) return 0;
    if (x >= 1) return 1;
    if (x1_ == y1_ && x2_ == y2_) return x;  // on the diagonal: linear
    return Cubic(y1_, y2_).at(parameterAt(x));
}

}  // namespace kit
