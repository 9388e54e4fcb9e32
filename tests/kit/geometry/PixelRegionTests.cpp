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
    // Diagonal runs of squares, as a rotated hand or a cable leaves, short
    // and long enough to need a grid, in either direction; and many
    // scattered pieces followed by one rect larger than any grid yet laid.
    std::vector<PixelRect> shortRun, longRun, backward, scattered;
    for (int i = 0; i < 60; ++i) shortRun.push_back({i * 7, i * 5, 9, 9});
    for (int i = 0; i < 700; ++i) longRun.push_back({i * 3, i * 2, 16, 16});
    for (int i = 0; i < 700; ++i) backward.push_back({2100 - i * 3, i * 2 - 40, 16, 16});
    for (int i = 0; i < 400; ++i) scattered.push_back({(i * 397) % 1900, (i * 211) % 1000, 5 + i % 20, 7});
    scattered.push_back({-300, -200, 2500, 1500});
    const struct {
        const char* name;
        const std::vector<PixelRect>& added;
        bool thin;
    } cases[] = {
        {"short diagonal", shortRun, true},
        {"long diagonal", longRun, true},
        {"diagonal the other way", backward, true},
        {"scattered, then all", scattered, false},
    };
    for (const auto& c : cases) {
        PixelRegion region;
        for (const PixelRect& r : c.added) region.add(r);
        EXPECT_LE(region.rects().size(), PixelRegion::maxRects) << c.name;
        const PixelRect b = region.bounds();
        // Every pixel of every added rect lies in some rect of the region.
        std::vector<char> kept(static_cast<std::size_t>(b.area()), 0);
        for (const PixelRect& k : region.rects())
            for (int y = k.y; y < k.maxY(); ++y)
                for (int x = k.x; x < k.maxX(); ++x)
                    kept[static_cast<std::size_t>(y - b.y) * b.width + (x - b.x)] = 1;
        for (const PixelRect& r : c.added)
            for (int y = r.y; y < r.maxY(); ++y)
                for (int x = r.x; x < r.maxX(); ++x)
                    ASSERT_TRUE(b.contains({x, y, 1, 1}) &&
                                kept[static_cast<std::size_t>(y - b.y) * b.width + (x - b.x)])
                        << c.name << " at " << x << "," << y;
        if (c.thin) {
            EXPECT_LT(region.area(), b.area() / 2) << c.name << ": still far less than its bounds";
        }
    }
}

TEST(PixelRegion, ManyRectsStayDisjointOnceAGridIsLaid) {
    PixelRegion region;
    for (int i = 0; i < 500; ++i) region.add({(i * 37) % 700, (i * 53) % 400, 12 + i % 9, 10 + i % 5});
    region.clipTo({0, 0, 640, 360});
    region.add({600, 300, 100, 100});
    region.clipTo({0, 0, 640, 360});
    long long area = 0;
    const std::vector<PixelRect>& rects = region.rects();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        area += rects[i].area();
        for (std::size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(rects[i].intersects(rects[j])) << i << " and " << j;
    }
    EXPECT_EQ(region.area(), area);
    EXPECT_TRUE(region.intersects({630, 350, 1, 1}));
    region.clear();
    region.add({0, 0, 10, 10});
    region.add({10, 0, 10, 10});
    EXPECT_EQ(region.rects(), (std::vector<PixelRect>{{0, 0, 20, 10}})) << "cleared, it merges as new";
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
