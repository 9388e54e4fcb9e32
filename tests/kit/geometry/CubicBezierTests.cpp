// The one cubic Bezier solver: the parameter it finds lands on the asked x,
// also where the curve stands still in x and Newton's steps cannot move, and
// the value keeps its exact ends.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/geometry/CubicBezier.h"

using kit::CubicBezier;

namespace {

// x(t) of the curve through (0, 0), `c1`, `c2`, (1, 1), in Bernstein form, an
// independent reading of what the solver inverts.
double xAt(const CubicBezier& curve, double t) {
    const double s = 1 - t;
    return 3 * s * s * t * curve.controlPoint1().x + 3 * s * t * t * curve.controlPoint2().x + t * t * t;
}

double yAt(const CubicBezier& curve, double t) {
    const double s = 1 - t;
    return 3 * s * s * t * curve.controlPoint1().y + 3 * s * t * t * curve.controlPoint2().y + t * t * t;
}

}  // namespace

TEST(CubicBezier, TheParameterLandsOnTheAskedX) {
    const struct {
        const char* name;
        CubicBezier curve;
    } curves[] = {
        {"fade", {0.25, 0.1, 0.25, 1}},
        {"fast start", {0.22, 1, 0.36, 1}},
        {"ease in out", {0.42, 0, 0.58, 1}},
        // x'(t) = 3(2t - 1)^2 vanishes at t = 1/2: only the bisection gets there.
        {"still in the middle", {1, 0, 0, 1}},
        // x'(0) = 0: the first Newton step from a small x has nothing to go on.
        {"still at the start", {0, 0, 1, 1}},
    };
    for (const auto& c : curves) {
        for (int i = 0; i <= 200; ++i) {
            const double x = i / 200.0;
            const double t = c.curve.parameterAt(x);
            EXPECT_GE(t, 0) << c.name << " x = " << x;
            EXPECT_LE(t, 1) << c.name << " x = " << x;
            EXPECT_NEAR(xAt(c.curve, t), x, 1e-9) << c.name << " x = " << x;
            if (x > 0 && x < 1 && c.curve != CubicBezier(0, 0, 1, 1)) {
                EXPECT_NEAR(c.curve.valueAt(x), yAt(c.curve, t), 1e-9) << c.name << " x = " << x;
            }
        }
    }
}

TEST(CubicBezier, ValuesKeepTheirEndsAndTheDiagonal) {
    const CubicBezier fade(0.25, 0.1, 0.25, 1);
    const struct {
        CubicBezier curve;
        double x;
        double y;
    } cases[] = {
        {fade, 0, 0},
        {fade, 1, 1},
        {fade, -2, 0},
        {fade, 7, 1},
        {fade, NAN, 0},
        {fade, -INFINITY, 0},
        {fade, INFINITY, 1},
        // x(t) = t^3 - 0.75t^2 + 0.75t is 0.128 at t = 0.2, where y(t) = -1.7t^3 + 2.4t^2 + 0.3t = 0.1424.
        {fade, 0.128, 0.1424},
        {{0.3, 0.3, 0.7, 0.7}, 0.37, 0.37},
        // Control points left of 0 or right of 1 are taken in, so the curve stays a function of x.
        {{-1, 0, 2, 1}, 0.5, 0.5},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.curve.valueAt(c.x), c.y, 1e-9) << "x = " << c.x;
    EXPECT_EQ(fade.valueAt(0), 0);
    EXPECT_EQ(fade.valueAt(1), 1);
    EXPECT_EQ(CubicBezier(-1, 0, 2, 1), CubicBezier(0, 0, 1, 1));
}
