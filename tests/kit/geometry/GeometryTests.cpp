/*
 * Tests Rect and AffineTransform. It checks how intersection tells a null result (no overlap) from
 * an empty one (touching edges), how negative sizes are read, in which order concat and translated
 * apply, and how singular transforms answer.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "kit/geometry/Geometry.h"

using kit::AffineTransform;
using kit::Point;
using kit::Rect;

TEST(Rect, IntersectionKeepsNullAndEmptyApart) {
    const Rect a(0, 0, 10, 10);
    struct Case {
        Rect other;
        bool null;
        bool empty;
        Rect expected;
    } cases[] = {
        {Rect(20, 20, 5, 5), true, true, Rect::null()},         // disjoint
        {Rect(10, 0, 5, 10), false, true, Rect(10, 0, 0, 10)},  // shares an edge
        {Rect(5, 5, 10, 10), false, false, Rect(5, 5, 5, 5)},   // overlaps
        {Rect(-5, -5, 30, 30), false, false, a},                // contains
    };
    for (const Case& c : cases) {
        const Rect r = a.intersection(c.other);
        EXPECT_EQ(r.isNull(), c.null);
        EXPECT_EQ(r.isEmpty(), c.empty);
        // A null rect's fields are not compared, only its nullness.
        if (!c.null) {
            EXPECT_EQ(r, c.expected);
        }
    }
    EXPECT_TRUE(a.intersection(Rect::null()).isNull());
}

TEST(Rect, NegativeSizesAreStandardized) {
    // Spans x from 6 to 10 and y from 4 to 10, hence minX 6, maxY 10 and the standardized origin
    // (6, 4).
    const Rect r(10, 10, -4, -6);
    EXPECT_EQ(r.minX(), 6);
    EXPECT_EQ(r.maxY(), 10);
    EXPECT_EQ(r.standardized(), Rect(6, 4, 4, 6));
    EXPECT_TRUE(r.contains({7, 5}));
}

TEST(AffineTransform, ConcatAppliesLeftThenRight) {
    const AffineTransform t =
        AffineTransform::translation(10, 0).concat(AffineTransform::rotation(std::numbers::pi / 2));
    const Point p = t.apply({1, 0});  // (11, 0) turned a quarter counter-clockwise
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_NEAR(p.y, 11, 1e-12);
    // translated() prepends, as the clocks' transform operations expect.
    const Point q = AffineTransform::scaling(2, 2).translated(1, 1).apply({0, 0});
    // (0, 0) moves to (1, 1) and is then doubled to (2, 2). Scaling first would give (1, 1).
    EXPECT_EQ(q, (Point{2, 2}));
}

TEST(AffineTransform, SingularTransformsReportThemselves) {
    EXPECT_FALSE(AffineTransform::scaling(0, 1).isInvertible());
    EXPECT_FALSE(AffineTransform::scaling(std::numeric_limits<double>::quiet_NaN(), 1).isInvertible());
    const AffineTransform s = AffineTransform::scaling(0, 0);
    // A singular transform comes back unchanged from inverted().
    EXPECT_EQ(s.inverted(), s);
    const AffineTransform t = AffineTransform::rotation(0.3).translated(4, -2).scaled(3, 0.5);
    // Rotation, translation and uneven scaling together round-trip the point to within 1e-9.
    const Point back = t.inverted().apply(t.apply({7, 9}));
    EXPECT_NEAR(back.x, 7, 1e-9);
    EXPECT_NEAR(back.y, 9, 1e-9);
}
