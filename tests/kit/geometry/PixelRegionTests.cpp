#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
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

namespace {

// The merge as a search of all pairs each time the region grows past `cap`:
// what the region must choose, however it finds the pair.
std::vector<PixelRect> mergedBySearch(const std::vector<PixelRect>& added, std::size_t cap) {
    std::vector<PixelRect> rects;
    const auto waste = [](const PixelRect& a, const PixelRect& b) {
        return a.unionWith(b).area() - a.area() - b.area();
    };
    auto add = [&](auto& self, PixelRect r) -> void {
        if (r.isEmpty()) return;
        for (const PixelRect& e : rects)
            if (e.contains(r)) return;
        for (std::size_t i = 0; i < rects.size();)
            if (r.contains(rects[i]) || waste(r, rects[i]) <= 0) {
                r = r.unionWith(rects[i]);
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(i));
                i = 0;
            } else {
                ++i;
            }
        rects.push_back(r);
        while (rects.size() > cap) {
            std::size_t bestA = 0, bestB = 1;
            for (std::size_t a = 0; a < rects.size(); ++a)
                for (std::size_t b = a + 1; b < rects.size(); ++b)
                    if (waste(rects[a], rects[b]) < waste(rects[bestA], rects[bestB])) {
                        bestA = a;
                        bestB = b;
                    }
            const PixelRect merged = rects[bestA].unionWith(rects[bestB]);
            rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestB));
            rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestA));
            self(self, merged);
        }
    };
    for (const PixelRect& r : added) add(add, r);
    return rects;
}

// Damage as clocks leave it, in a 640 x 400 surface.
struct Layout {
    const char* name;
    std::vector<PixelRect> rects;
};

std::vector<Layout> damageLayouts() {
    std::vector<Layout> layouts;
    Layout diagonal{"a turned hand's pieces", {}};
    for (int i = 0; i < 60; ++i) diagonal.rects.push_back({i * 7, i * 5, 9, 9});
    layouts.push_back(diagonal);

    // Labels on a turning ring: each where it was and, a pixel on, where it is.
    Layout ring{"labels round a ring", {}};
    for (int i = 0; i < 60; ++i) {
        const double a = i * std::numbers::pi / 30;
        const int x = 300 + static_cast<int>(std::lround(170 * std::sin(a)));
        const int y = 200 - static_cast<int>(std::lround(170 * std::cos(a)));
        ring.rects.push_back({x - 12, y - 8, 24, 16});
        ring.rects.push_back({x - 11, y - 8, 24, 16});
    }
    layouts.push_back(ring);

    // Cables fanned out from a corner, as runs of 8-pixel tiles row by row.
    Layout fan{"tiles along fanned cables", {}};
    for (int row = 0; row < 50; ++row)
        for (int cable = 0; cable < 9; ++cable) {
            const double slope = 0.2 + cable * 0.35;
            const int x = 20 + static_cast<int>(row * 8 * slope) / 8 * 8;
            const int width = 8 * (1 + static_cast<int>(slope));
            if (x + width <= 640) fan.rects.push_back({x, row * 8, width, 8});
        }
    layouts.push_back(fan);

    Layout grid{"a scattered grid", {}};
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) grid.rects.push_back({x * 31 + 3, y * 33 + 2, 6, 6});
    layouts.push_back(grid);

    Layout scattered{"rects of every size, anywhere", {}};
    unsigned seed = 12345;
    const auto next = [&](int below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(below));
    };
    for (int i = 0; i < 150; ++i)
        scattered.rects.push_back({next(600), next(380), 1 + next(40), 1 + next(20)});
    layouts.push_back(scattered);

    // Cables reaching past the surface's top-left corner.
    Layout beyond{"tiles left of and above the origin", {}};
    for (int row = 0; row < 30; ++row)
        for (int cable = 0; cable < 4; ++cable)
            beyond.rects.push_back({-60 + row * 5 + cable * 40, -50 + row * 8, 8 + cable * 8, 8});
    layouts.push_back(beyond);
    return layouts;
}

// Every pixel of `added` lies in the region; the region's rects stay within
// its cap, each is the bounding rect of the pixels added within it, and its
// disjoint rects hold each of its pixels once. Returns the region's pixels.
long long expectFollowsAdded(const PixelRegion& region, const std::vector<PixelRect>& added,
                             const char* name) {
    PixelRect around;
    for (const PixelRect& r : added) around = around.unionWith(r);
    EXPECT_LE(region.rects().size(), PixelRegion::maxRects) << name;
    const PixelRect window = around.unionWith(region.bounds());
    const auto at = [&](int x, int y) {
        return static_cast<std::size_t>(y - window.y) * window.width + (x - window.x);
    };
    std::vector<int> hits(static_cast<std::size_t>(window.area()), 0);
    std::vector<bool> inside(hits.size(), false);
    for (const PixelRect& r : region.rects()) {
        PixelRect tight;
        for (const PixelRect& a : added) tight = tight.unionWith(a.intersection(r));
        EXPECT_EQ(tight, r) << name;
        for (int y = r.y; y < r.maxY(); ++y)
            for (int x = r.x; x < r.maxX(); ++x) inside[at(x, y)] = true;
    }
    for (const PixelRect& r : region.disjointRects())
        for (int y = r.y; y < r.maxY(); ++y)
            for (int x = r.x; x < r.maxX(); ++x) ++hits[at(x, y)];
    int uncovered = 0, twice = 0;
    long long pixels = 0;
    for (const PixelRect& r : added)
        for (int y = r.y; y < r.maxY(); ++y)
            for (int x = r.x; x < r.maxX(); ++x) uncovered += !inside[at(x, y)];
    for (std::size_t i = 0; i < hits.size(); ++i) {
        pixels += inside[i];
        twice += hits[i] != (inside[i] ? 1 : 0);
    }
    EXPECT_EQ(uncovered, 0) << name;
    EXPECT_EQ(twice, 0) << name;
    return pixels;
}

}  // namespace

TEST(PixelRegion, PastItsCapFollowsTheAddedPixelsTileByTile) {
    // As a host weighs a frame's rects.
    constexpr long long rectCost = 1024;
    const auto weighed = [](const std::vector<PixelRect>& rects) {
        long long cost = static_cast<long long>(rects.size()) * rectCost;
        for (const PixelRect& r : rects) cost += r.area();
        return cost;
    };
    for (const Layout& layout : damageLayouts()) {
        PixelRegion region;
        for (const PixelRect& r : layout.rects) region.add(r);
        EXPECT_GT(region.tiledBy(), 0) << layout.name;
        const long long pixels = expectFollowsAdded(region, layout.rects, layout.name);
        EXPECT_EQ(region.area(), pixels) << layout.name << ": the rects do not overlap";
        // Fewer pixels than merging the cheapest pairs down to sixteen rects.
        long long merged = 0;
        for (const PixelRect& r : mergedBySearch(layout.rects, 16)) merged += r.area();
        EXPECT_LE(region.area(), merged) << layout.name;

        // Weighed, its pixels and rects come to less than merging the
        // cheapest pairs down to the eight rects of before did, and within a
        // few hundredths of merging them down to sixteen, a search that
        // costs far more.
        region.setRectCost(rectCost);
        expectFollowsAdded(region, layout.rects, layout.name);
        EXPECT_LT(weighed(region.rects()), weighed(mergedBySearch(layout.rects, 8))) << layout.name;
        EXPECT_LE(weighed(region.rects()), weighed(mergedBySearch(layout.rects, 16)) * 105 / 100)
            << layout.name;
    }
}

TEST(PixelRegion, ManyScatteredDotsTakeLargerTilesWithinTheCap) {
    // Columns of dots in rows too many for runs of the finest tiles to stay
    // under the cap.
    std::vector<PixelRect> dots;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 40; ++x) dots.push_back({x * 100 - 300, y * 10 - 40, 2, 1});
    PixelRegion region;
    for (const PixelRect& r : dots) region.add(r);
    EXPECT_GT(region.tiledBy(), PixelRegion::tileSize);
    expectFollowsAdded(region, dots, "dots");
}

TEST(PixelRegion, ClippedRegionKeepsWhatLiesInside) {
    struct Case {
        const char* name;
        std::size_t count;  // rects before the clip: kept apart, or past the cap
    } cases[] = {{"a few rects", 10}, {"many rects", 40}};
    const PixelRect bounds{0, 0, 500, 300};
    for (const Case& c : cases) {
        PixelRegion region;
        std::vector<PixelRect> clipped;
        for (std::size_t i = 0; i < c.count; ++i) {
            const PixelRect r{static_cast<int>(i) * 20 - 100, static_cast<int>(i) * 11 - 20, 12, 7};
            region.add(r);
            if (const PixelRect inside = r.intersection(bounds); !inside.isEmpty()) clipped.push_back(inside);
        }
        region.clipTo(bounds);
        EXPECT_TRUE(bounds.contains(region.bounds())) << c.name;
        expectFollowsAdded(region, clipped, c.name);
        // Rects added after a clip join what was left.
        for (int i = 0; i < 40; ++i) {
            clipped.push_back({i * 13, 290 - i * 7, 5, 9});
            region.add(clipped.back());
        }
        expectFollowsAdded(region, clipped, c.name);
    }
}

TEST(PixelRegion, AnUnboundedRectClipsToTheSurface) {
    // Past the cap, a rect as large as a finite one can be still takes only
    // as many tiles as the region can hold, and clips to the surface.
    PixelRegion region;
    for (int i = 0; i < 20; ++i) region.add({i * 30, i * 20, 5, 5});
    region.add(PixelRect::covering(Rect(-1e300, -1e300, 2e300, 2e300), 100, 0));
    region.clipTo({0, 0, 50, 100});
    EXPECT_EQ(region.area(), 50 * 100);
    EXPECT_EQ(region.bounds(), (PixelRect{0, 0, 50, 100}));
}

TEST(PixelRegion, GatheredOverManyFramesStaysWithinItsCap) {
    // A host that shows nothing for a while gathers each frame's damage.
    PixelRegion region;
    std::vector<PixelRect> added;
    for (int frame = 0; frame < 200; ++frame)
        for (int i = 0; i < 30; ++i) {
            added.push_back(
                {(frame * 37 + i * 53) % 600, (frame * 11 + i * 29) % 380, 3 + i % 5, 2 + frame % 4});
            region.add(added.back());
        }
    EXPECT_LE(region.rects().size(), PixelRegion::maxRects);
    std::vector<bool> inside(640 * 400, false);
    for (const PixelRect& r : region.rects())
        for (int y = r.y; y < r.maxY(); ++y)
            for (int x = r.x; x < r.maxX(); ++x) inside[static_cast<std::size_t>(y * 640 + x)] = true;
    int uncovered = 0;
    for (const PixelRect& r : added)
        for (int y = r.y; y < r.maxY(); ++y)
            for (int x = r.x; x < r.maxX(); ++x) uncovered += !inside[static_cast<std::size_t>(y * 640 + x)];
    EXPECT_EQ(uncovered, 0);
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
