#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "kit/geometry/PixelRegion.h"

using kit::PixelRect;
using kit::PixelRegion;
using kit::Rect;

namespace kit {
// Readable failures.
void PrintTo(const PixelRect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}
}  // namespace kit

TEST(PixelRect, CoveringTakesEveryTouchedPixelWithRowsFromTheTop) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Rect device;  // y-up device pixels of a surface 100 rows high
        int margin;
        PixelRect expected;
    } cases[] = {
        {"whole pixels", Rect(10, 20, 30, 40), 0, {10, 40, 30, 40}},
        {"fractions round outward", Rect(10.5, 20.25, 1, 1), 0, {10, 78, 2, 2}},
        {"a margin on every side", Rect(10, 20, 30, 40), 1, {9, 39, 32, 42}},
        {"negative sizes", Rect(40, 60, -30, -40), 0, {10, 40, 30, 40}},
        {"empty", Rect(10, 20, 0, 5), 1, {}},
        {"null", Rect::null(), 1, {}},
        {"not finite", Rect(0, 0, inf, 5), 1, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(PixelRect::covering(c.device, 100, c.margin), c.expected) << c.name;

    // Finite but beyond any surface: clipping it still gives the whole surface.
    PixelRegion huge(PixelRect::covering(Rect(-1e300, -1e300, 2e300, 2e300), 100, 0));
    huge.clipTo({0, 0, 50, 100});
    ASSERT_EQ(huge.rects().size(), 1u);
    EXPECT_EQ(huge.rects()[0], (PixelRect{0, 0, 50, 100}));
}

TEST(PixelRegion, MergesOnlyWhatCostsNoExtraPixels) {
    struct Case {
        const char* name;
        std::vector<PixelRect> added;
        std::vector<PixelRect> expected;
    } cases[] = {
        {"empty rects add nothing", {{0, 0, 0, 10}, {5, 5, 10, -1}}, {}},
        {"a rect inside another", {{0, 0, 10, 10}, {2, 2, 3, 3}}, {{0, 0, 10, 10}}},
        {"a rect around others", {{2, 2, 3, 3}, {6, 6, 2, 2}, {0, 0, 10, 10}}, {{0, 0, 10, 10}}},
        {"side by side", {{0, 0, 10, 10}, {10, 0, 10, 10}}, {{0, 0, 20, 10}}},
        {"far apart", {{0, 0, 10, 10}, {50, 50, 10, 10}}, {{0, 0, 10, 10}, {50, 50, 10, 10}}},
        // Two squares overlapping at a corner: their bounding rect is larger
        // than both, so they stay apart (as a diagonal hand's pieces do).
        {"corner overlap", {{0, 0, 10, 10}, {8, 8, 10, 10}}, {{0, 0, 10, 10}, {8, 8, 10, 10}}},
        {"mostly overlapping", {{0, 0, 10, 10}, {1, 0, 10, 10}}, {{0, 0, 11, 10}}},
        // The third joins the first two into one, which then swallows nothing else.
        {"a merge that enables another",
         {{0, 0, 10, 10}, {20, 0, 10, 10}, {10, 0, 10, 10}},
         {{0, 0, 30, 10}}},
    };
    for (const Case& c : cases) {
        PixelRegion region;
        for (const PixelRect& r : c.added) region.add(r);
        EXPECT_EQ(region.rects(), c.expected) << c.name;
    }
}

TEST(PixelRegion, StaysSmallAndKeepsEveryPixel) {
    PixelRegion region;
    std::vector<PixelRect> added;
    // A diagonal run of squares, as a rotated hand leaves.
    for (int i = 0; i < 60; ++i) {
        added.push_back({i * 7, i * 5, 9, 9});
        region.add(added.back());
    }
    EXPECT_LE(region.rects().size(), PixelRegion::maxRects);
    for (const PixelRect& r : added) {
        bool covered = false;
        // Every pixel of every added rect lies in some rect of the region.
        for (int y = r.y; y < r.maxY(); ++y)
            for (int x = r.x; x < r.maxX(); ++x) {
                covered = false;
                for (const PixelRect& k : region.rects()) covered = covered || k.contains({x, y, 1, 1});
                ASSERT_TRUE(covered) << x << "," << y;
            }
    }
    EXPECT_LT(region.area(), region.bounds().area() / 2) << "still far less than its bounding rect";
}

TEST(PixelRegion, ClipsToTheSurface) {
    PixelRegion region;
    region.add({-5, -5, 10, 10});
    region.add({90, 40, 20, 5});
    region.add({200, 200, 5, 5});
    region.clipTo({0, 0, 100, 50});
    EXPECT_EQ(region.rects(), (std::vector<PixelRect>{{0, 0, 5, 5}, {90, 40, 10, 5}}));
    EXPECT_EQ(region.area(), 75);
    EXPECT_EQ(region.bounds(), (PixelRect{0, 0, 100, 45}));
    EXPECT_TRUE(region.intersects({3, 3, 1, 1}));
    EXPECT_FALSE(region.intersects({50, 20, 10, 10}));
}

TEST(PixelRegion, DisjointRectsCoverEachPixelOnce) {
    PixelRegion region;
    for (const PixelRect& r :
         std::vector<PixelRect>{{0, 0, 10, 10}, {8, 8, 10, 10}, {4, -2, 3, 20}, {30, 0, 5, 5}})
        region.add(r);
    std::vector<int> hits(40 * 30, 0);
    for (const PixelRect& r : region.disjointRects())
        for (int y = r.y; y < r.maxY(); ++y)
            for (int x = r.x; x < r.maxX(); ++x) ++hits[static_cast<size_t>((y + 5) * 40 + x)];
    for (int y = -5; y < 25; ++y)
        for (int x = 0; x < 40; ++x) {
            bool inside = false;
            for (const PixelRect& r : region.rects()) inside = inside || r.contains({x, y, 1, 1});
            EXPECT_EQ(hits[static_cast<size_t>((y + 5) * 40 + x)], inside ? 1 : 0) << x << "," << y;
        }
}
