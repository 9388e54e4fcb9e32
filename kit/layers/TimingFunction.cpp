#include "kit/layers/TimingFunction.h"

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

}  // namespace

double TimingFunction::valueAt(double fraction) const {
    if (!(fraction > 0)) return 0;
    if (fraction >= 1) return 1;
    if (x1_ == y1_ && x2_ == y2_) return fraction;  // on the diagonal: linear

    const Cubic x(x1_, x2_);
    const Cubic y(y1_, y2_);
    constexpr double epsilon = 1e-12;

    // Newton's method converges in a few steps for every sensible curve; the
    // bisection below catches flat spots where the slope vanishes.
    double t = fraction;
    for (int i = 0; i < 8; ++i) {
        const double error = x.at(t) - fraction;
        if (std::fabs(error) < epsilon) return y.at(t);
        const double d = x.slope(t);
        if (std::fabs(d) < 1e-9) break;
        t -= error / d;
    }
    double lo = 0, hi = 1;
    t = fraction;
    for (int i = 0; i < 64; ++i) {
        const double v = x.at(t);
        if (std::fabs(v - fraction) < epsilon) break;
        if (v < fraction)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return y.at(t);
}

}  // namespace kit
