#include <gtest/gtest.h>

#include "faces/Uncovered.h"

using tindrel::Uncovered;

TEST(Uncovered, TheRectangleInsideInsetsAndRoundedCorners) {
    using Insets = Uncovered::Insets;
    const struct {
        kit::Size size;
        Insets insets;
        double radius;
        kit::Rect expected;
    } cases[] = {
        // Each corner gives up r - r/sqrt(2) on both sides.
        {{400, 400}, Insets::none(), 40, {11.716, 11.716, 376.569, 376.569}},
        // A top inset past the radius clears the top corners; the bottom ones
        // still cost the sides 55 - sqrt(55^2 - 21^2).
        {{390, 844}, {47, 34, 0, 0}, 55, {4.167, 34, 381.666, 763}},
        // No radius, or insets at least as large as it: the insets alone.
        {{400, 300}, {10, 20, 30, 40}, 0, {30, 20, 330, 270}},
        {{400, 300}, {50, 50, 50, 50}, 50, {50, 50, 300, 200}},
        {{400, 300}, {10, 20, 30, 40}, -5, {30, 20, 330, 270}},
        // Nothing left: the whole screen, not an empty rectangle.
        {{400, 300}, {200, 200, 0, 0}, 0, {0, 0, 400, 300}},
        {{100, 100}, Insets::none(), 1000, {0, 0, 100, 100}},
        {{400, 300}, {0, 0, 250, 250}, 10, {0, 0, 400, 300}},
    };
    for (const auto& c : cases) {
        const kit::Rect r = Uncovered::rect(c.size, c.insets, c.radius);
        SCOPED_TRACE(::testing::Message() << c.size.width << " x " << c.size.height << " r " << c.radius);
        EXPECT_NEAR(r.origin.x, c.expected.origin.x, 1e-3);
        EXPECT_NEAR(r.origin.y, c.expected.origin.y, 1e-3);
        EXPECT_NEAR(r.size.width, c.expected.size.width, 1e-3);
        EXPECT_NEAR(r.size.height, c.expected.size.height, 1e-3);
    }
}

TEST(Uncovered, EstimatedDisplayCornerRadius) {
    const struct {
        Uncovered::Insets insets;
        bool isPad;
        double radius;
    } cases[] = {
        {{0, 0, 0, 0}, true, 32},    {{59, 34, 0, 0}, true, 32},
        {{44, 0, 0, 0}, false, 62},  {{0, 21, 47, 47}, false, 62},  // landscape: the sides hold the notch
        {{20, 34, 0, 0}, false, 0},                                 // the bottom inset does not count
        {{43.9, 0, 0, 0}, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Uncovered::estimatedDisplayCornerRadius(c.insets, c.isPad), c.radius)
            << c.insets.top << " " << c.isPad;
    }
}

TEST(Uncovered, EstimatedWatchCornerRadius) {
    const struct {
        double width, radius;
    } cases[] = {
        {162, 28},
        {162.4, 28},
        {161.5, 28},  // halves round up to 162
        {184, 34},
        {186.6, 44},
        {187, 44},
        {208, 50},
        {211, 57},
        // Any other width: 0.27 of it, rounded.
        {200, 54},
        {100, 27},
        {161.4, 44},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Uncovered::estimatedWatchCornerRadius(c.width), c.radius) << c.width;
}

TEST(Uncovered, LinuxDisplaysReportNoCornerRadius) {
    EXPECT_FALSE(Uncovered::displayCornerRadius());
}
