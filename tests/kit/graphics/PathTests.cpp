#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "kit/graphics/Path.h"

using namespace kit;

namespace {

constexpr double kPi = std::numbers::pi;

Path ring(Point c, double outer, double inner) {
    Path p;
    p.addEllipse(Rect(c.x - outer, c.y - outer, 2 * outer, 2 * outer));
    p.addEllipse(Rect(c.x - inner, c.y - inner, 2 * inner, 2 * inner));
    return p;
}

}  // namespace

TEST(Path, SegmentsWithoutACurrentPointOrAfterCloseStartTheirOwnSubpath) {
    Path p;
    p.lineTo({1, 2});  // no current point: becomes a move
    p.lineTo({3, 2});
    p.closeSubpath();
    p.closeSubpath();  // nothing to close twice
    p.lineTo({5, 5});  // after close: a new subpath from the old start

    using T = PathElement::Type;
    const std::vector<T> types{T::moveTo, T::lineTo, T::close, T::moveTo, T::lineTo};
    ASSERT_EQ(p.elements().size(), types.size());
    for (size_t i = 0; i < types.size(); ++i) EXPECT_EQ(p.elements()[i].type, types[i]) << i;
    EXPECT_EQ(p.elements()[3].points[0], (Point{1, 2}));
    EXPECT_EQ(p.currentPoint(), (Point{5, 5}));

    // Points that are not finite never enter a path.
    Path q = p;
    q.lineTo({NAN, 1});
    q.curveTo({0, 0}, {INFINITY, 0}, {1, 1});
    q.addRect(Rect(0, 0, NAN, 1));
    EXPECT_EQ(q, p);
}

TEST(Path, EqualityComparesElementsOnly) {
    Path a = Path::rect(Rect(0, 0, 10, 5));
    Path b;
    b.addLines({{0, 0}, {10, 0}, {10, 5}, {0, 5}});
    b.closeSubpath();
    EXPECT_EQ(a, b);
    b.lineTo({1, 1});
    EXPECT_NE(a, b);
    EXPECT_NE(Path::rect(Rect(0, 0, 10, 5)), Path::rect(Rect(0, 0, 10, 6)));
    // A negative-size rect is the same outline as its standardized form.
    EXPECT_EQ(Path::rect(Rect(10, 5, -10, -5)), a);
}

TEST(Path, ArcsTravelInTheRequestedDirection) {
    struct Case {
        const char* name;
        double start, end;
        bool clockwise;
        bool upperHalf, lowerHalf;  // which side of y = 0 the closed arc covers
    };
    const Case cases[] = {
        {"ccw 0 to pi", 0, kPi, false, true, false},
        {"cw 0 to pi", 0, kPi, true, false, true},
        {"ccw pi to 0 wraps", kPi, 0, false, false, true},
        {"cw from top a full turn", kPi / 2, kPi / 2 - 2 * kPi, true, true, true},
        {"ccw more than a turn", 0, 5 * kPi, false, true, true},
        {"cw 0 to 2pi is empty", 0, 2 * kPi, true, false, false},
        {"equal angles are empty", 1, 1, false, false, false},
    };
    for (const Case& c : cases) {
        Path p;
        p.addArc({0, 0}, 10, c.start, c.end, c.clockwise);
        p.closeSubpath();
        EXPECT_EQ(p.contains({0.5, 5}), c.upperHalf) << c.name;
        EXPECT_EQ(p.contains({0.5, -5}), c.lowerHalf) << c.name;
        // Every arc starts on the circle at the start angle.
        EXPECT_NEAR(p.elements()[0].points[0].x, 10 * std::cos(c.start), 1e-9) << c.name;
        EXPECT_NEAR(p.elements()[0].points[0].y, 10 * std::sin(c.start), 1e-9) << c.name;
    }

    // With a current point the arc is joined to it by a line, as pie wedges
    // are built.
    Path wedge;
    wedge.moveTo({0, 0});
    wedge.addArc({0, 0}, 10, kPi / 2, 0, true);
    ASSERT_GE(wedge.elements().size(), 3u);
    EXPECT_EQ(wedge.elements()[1].type, PathElement::Type::lineTo);
    EXPECT_NEAR(wedge.elements()[1].points[0].y, 10, 1e-9);
    EXPECT_NEAR(wedge.currentPoint().x, 10, 1e-9);
    EXPECT_NEAR(wedge.currentPoint().y, 0, 1e-9);

    Path none;
    none.addArc({0, 0}, -1, 0, kPi, false);
    none.addArc({0, 0}, NAN, 0, kPi, false);
    EXPECT_TRUE(none.isEmpty());
}

TEST(Path, RoundedRectRadiiAreClampedAndNonPositiveGivesAPlainRect) {
    const Rect r(0, 0, 40, 20);
    struct Case {
        const char* name;
        double cw, ch;
        bool cornerFilled;  // the point (0.5, 0.5)
    };
    const Case cases[] = {
        {"zero", 0, 0, true},   {"negative", -5, 5, true},   {"nan", NAN, 5, true},
        {"small", 4, 4, false}, {"huge", 1000, 1000, false},
    };
    for (const Case& c : cases) {
        const Path p = Path::roundedRect(r, c.cw, c.ch);
        EXPECT_EQ(p.contains({0.5, 0.5}), c.cornerFilled) << c.name;
        EXPECT_TRUE(p.contains({20, 10})) << c.name;
        const Rect b = p.pathBoundingBox();
        EXPECT_NEAR(b.minX(), 0, 1e-9) << c.name;
        EXPECT_NEAR(b.maxX(), 40, 1e-9) << c.name;
        EXPECT_NEAR(b.maxY(), 20, 1e-9) << c.name;
    }
    EXPECT_EQ(Path::roundedRect(r, 0, 3), Path::rect(r));

    // Radii of half the short side make a stadium: two straight sides of 20
    // and a whole circle of radius 10.
    EXPECT_NEAR(Path::roundedRect(r, 10, 10).length(0.001), 40 + kPi * 20, 0.05);
    // Each radius is clamped to half its own side, so huge radii give the
    // inscribed ellipse.
    EXPECT_NEAR(Path::roundedRect(r, 1000, 1000).length(0.001), Path::ellipse(r).length(0.001), 1e-6);
}

TEST(Path, LengthOfKnownShapes) {
    struct Case {
        const char* name;
        Path path;
        double expected;
        double tolerance;
    };
    Path open;
    open.addLines({{0, 0}, {3, 4}, {3, 10}});
    Path twoSubpaths = Path::rect(Rect(0, 0, 1, 1));
    twoSubpaths.addRect(Rect(5, 5, 2, 2));
    Path quarter;
    quarter.addArc({0, 0}, 10, 0, kPi / 2, false);
    const Case cases[] = {
        {"rect", Path::rect(Rect(1, 2, 30, 40)), 140, 1e-9},
        {"open polyline", open, 11, 1e-9},
        {"two rects", twoSubpaths, 12, 1e-9},
        {"circle r=50", Path::ellipse(Rect(-50, -50, 100, 100)), 2 * kPi * 50, 0.2},
        {"quarter arc", quarter, kPi * 5, 0.05},
        {"empty", Path(), 0, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.path.length(), c.expected, c.tolerance) << c.name;
}

TEST(Path, FlatteningStaysWithinTolerance) {
    const Path circle = Path::ellipse(Rect(-100, -100, 200, 200));
    for (double tolerance : {1.0, 0.1, 0.01}) {
        const auto lines = circle.flattened(tolerance);
        ASSERT_EQ(lines.size(), 1u);
        const auto& pts = lines[0];
        EXPECT_EQ(pts.front(), pts.back()) << "closed subpaths repeat their first point";
        for (size_t i = 1; i < pts.size(); ++i) {
            // Chord midpoints stay within the tolerance of the (Bezier) circle,
            // which itself deviates from a true circle by under 0.03 points.
            const Point m{(pts[i - 1].x + pts[i].x) / 2, (pts[i - 1].y + pts[i].y) / 2};
            EXPECT_LT(100 - std::hypot(m.x, m.y), tolerance + 0.03) << tolerance;
        }
    }
    // Lone moves have no segments and give no polyline.
    Path p;
    p.moveTo({1, 1});
    p.moveTo({2, 2});
    p.lineTo({3, 2});
    const auto lines = p.flattened();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (std::vector<Point>{{2, 2}, {3, 2}}));
}

TEST(Path, ContainsFollowsTheFillRule) {
    const Path r = ring({0, 0}, 20, 10);  // both circles turn the same way
    Path holed = Path::rect(Rect(0, 0, 30, 30));
    Path inner;  // opposite direction: a hole under both rules
    inner.addLines({{10, 10}, {10, 20}, {20, 20}, {20, 10}});
    inner.closeSubpath();
    holed.addPath(inner);

    struct Case {
        const char* name;
        const Path& path;
        Point p;
        bool winding, evenOdd;
    };
    Path openTriangle;  // filled as if closed
    openTriangle.addLines({{0, 0}, {10, 0}, {0, 10}});
    const Case cases[] = {
        {"ring hole", r, {0, 0}, true, false},
        {"ring band", r, {15, 0}, true, true},
        {"ring outside", r, {25, 0}, false, false},
        {"reversed hole", holed, {15, 15}, false, false},
        {"reversed band", holed, {5, 15}, true, true},
        {"open triangle inside", openTriangle, {2, 2}, true, true},
        {"open triangle outside", openTriangle, {8, 8}, false, false},
        {"nan point", r, {NAN, 0}, false, false},
        {"empty path", Path(), {0, 0}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.path.contains(c.p, FillRule::winding), c.winding) << c.name;
        EXPECT_EQ(c.path.contains(c.p, FillRule::evenOdd), c.evenOdd) << c.name;
    }
}

TEST(Path, BoundingBoxesAndTransforms) {
    Path p;
    p.moveTo({0, 0});
    p.curveTo({0, 10}, {10, 10}, {10, 0});
    EXPECT_EQ(p.boundingBox(), Rect(0, 0, 10, 10));
    const Rect tight = p.pathBoundingBox();
    EXPECT_NEAR(tight.maxY(), 7.5, 1e-9);  // the curve's peak at t = 1/2
    EXPECT_NEAR(tight.width(), 10, 1e-9);

    Path q;
    q.moveTo({0, 0});
    q.quadTo({5, -10}, {10, 0});
    EXPECT_NEAR(q.pathBoundingBox().minY(), -5, 1e-9);
    EXPECT_NEAR(q.boundingBox().minY(), -10, 1e-9);

    EXPECT_TRUE(Path().boundingBox().isNull());
    EXPECT_TRUE(Path().pathBoundingBox().isNull());

    const AffineTransform t = AffineTransform::translation(5, 1).scaled(2, 3);
    const Path moved = Path::rect(Rect(0, 0, 1, 1)).transformed(t);
    EXPECT_EQ(moved.boundingBox(), Rect(5, 1, 2, 3));
    Path added;
    added.addPath(Path::rect(Rect(0, 0, 1, 1)), t);
    EXPECT_EQ(added, moved);
    EXPECT_EQ(added.currentPoint(), (Point{5, 1}));
}

// A grown outline holds every point within the distance of the filled region
// and nothing farther, whichever way the outline runs; holes shrink.
TEST(Path, GrownByHoldsJustThePointsWithinTheDistance) {
    Path square = Path::rect(Rect(0, 0, 10, 10));
    Path reversed;
    reversed.addLines({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    reversed.closeSubpath();
    Path frame = Path::rect(Rect(0, 0, 10, 10));
    frame.addLines({{3, 3}, {3, 7}, {7, 7}, {7, 3}});  // a hole, running the other way
    frame.closeSubpath();
    const Path disc = Path::ellipse(Rect(-5, -5, 10, 10));

    const struct {
        const char* name;
        const Path& path;
        std::vector<Point> inside;
        std::vector<Point> outside;
    } cases[] = {
        {"square", square, {{-0.9, 5}, {5, 10.9}, {-0.6, -0.6}, {5, 5}}, {{-1.1, 5}, {5, 11.1}, {-0.8, -0.8}}},
        {"reversed", reversed, {{-0.9, 5}, {10.9, 5}, {5, 5}}, {{-1.1, 5}, {11.1, 5}}},
        {"frame", frame, {{3.9, 5}, {5, 6.1}, {-0.9, 5}}, {{5, 5}, {4.1, 5}, {-1.1, 5}}},
        {"disc", disc, {{5.9, 0}, {0, -5.9}, {4.1, 4.1}}, {{6.1, 0}, {4.3, 4.3}}},
    };
    for (const auto& c : cases) {
        const Path grown = c.path.grownBy(1);
        ASSERT_FALSE(grown.isEmpty()) << c.name;
        for (const Point p : c.inside) EXPECT_TRUE(grown.contains(p)) << c.name << " " << p.x << "," << p.y;
        for (const Point p : c.outside) EXPECT_FALSE(grown.contains(p)) << c.name << " " << p.x << "," << p.y;
    }
}

TEST(Path, GrownByNothingOrOfNothingIsEmpty) {
    const Path square = Path::rect(Rect(0, 0, 10, 10));
    for (const double d : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_TRUE(square.grownBy(d).isEmpty()) << d;
    EXPECT_TRUE(Path().grownBy(1).isEmpty());
    // Far from the origin the outline is traced coarser but still whole.
    const Path far = Path::rect(Rect(1e7, 1e7, 10, 10)).grownBy(1);
    ASSERT_FALSE(far.isEmpty());
    EXPECT_NEAR(far.pathBoundingBox().width(), 12, 1.5);
}
