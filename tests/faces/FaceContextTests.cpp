/*
 * Tests FaceContext's size unit, its colour blend across a theme fade and its clipping of the
 * uncovered rect, along with ClockLayout's sizes and ClockFace's default fitsTheWrist. fading
 * builds a context part way through a fade, with every other argument fixed.
 */
#include <gtest/gtest.h>

#include "faces/FaceContext.h"

using namespace tindrel;

namespace {

FaceContext fading(Theme from, Theme to, double progress) {
    // The other arguments match the fixture's settled context: not dimmed, proportional sizing, no
    // hairline and nothing uncovered.
    return FaceContext(from, to, progress, false, FaceContext::Sizing::proportional, 0, std::nullopt);
}

// Overrides only draw, so fitsTheWrist comes from ClockFace.
struct PlainFace : ClockFace {
    void draw(kit::Context&, kit::Size, double, kit::Date, const FaceContext&) override {}
};

}  // namespace

// Proportional sizing scales with width against 640, so 640 gives 1 and 320 gives 0.5. Fixed
// points give 1 at any width.
TEST(FaceContext, UnitFollowsSizing) {
    FaceContext c = fading(Theme::day, Theme::day, 1);
    EXPECT_EQ(c.unit(640), 1);
    EXPECT_EQ(c.unit(320), 0.5);
    c.sizing = FaceContext::Sizing::fixedPoints;
    EXPECT_EQ(c.unit(320), 1);
    EXPECT_EQ(c.unit(1280), 1);
}

// Progress 0 gives the from theme, 1 gives the to theme, and equal themes ignore progress.
// Halfway, red is the mean of the two backgrounds' levels, 10 and 241.
TEST(FaceContext, BlendCrossFadesTheGreys) {
    auto background = [](Theme t) { return t.background(); };
    EXPECT_EQ(fading(Theme::night, Theme::day, 0).blend(background), Theme(Theme::night).background());
    EXPECT_EQ(fading(Theme::night, Theme::day, 1).blend(background), Theme(Theme::day).background());
    EXPECT_EQ(fading(Theme::day, Theme::day, 0.3).blend(background), Theme(Theme::day).background());
    EXPECT_NEAR(fading(Theme::night, Theme::day, 0.5).blend(background).red, (10 + 241) / 2.0 / 255, 1e-12);
}

// The result is the uncovered rect clipped to the canvas. No rect, a disjoint rect or one that
// only touches an edge all give the whole canvas.
TEST(FaceContext, UncoveredRect) {
    const kit::Rect canvas(0, 0, 100, 100);
    const struct {
        std::optional<kit::Rect> uncovered;
        kit::Rect expected;
    } cases[] = {
        {std::nullopt, canvas},
        {kit::Rect(200, 200, 10, 10), canvas},  // disjoint
        {kit::Rect(100, 0, 50, 100), canvas},   // touches along an edge
        {kit::Rect(50, 50, 100, 100), kit::Rect(50, 50, 50, 50)},
    };
    for (const auto& c : cases) {
        FaceContext context = fading(Theme::day, Theme::day, 1);
        context.uncovered = c.uncovered;
        EXPECT_EQ(context.uncoveredRect(canvas), c.expected);
    }
}

// 1000 by 600 gives a visible diameter of 480, four fifths of the shorter side here. Footprint
// then comes to 480 divided by the fraction: 600 for 0.8 and 480 for 1.
TEST(ClockLayout, VisibleDiameterAndFootprint) {
    const kit::Rect r(0, 0, 1000, 600);
    EXPECT_EQ(ClockLayout::visibleDiameter(r), 480);
    EXPECT_DOUBLE_EQ(ClockLayout::footprint(r, 0.8), 600);
    EXPECT_EQ(ClockLayout::footprint(r, 1.0), 480);
}

TEST(ClockFace, FitsTheWristByDefault) {
    EXPECT_TRUE(PlainFace::fitsTheWrist);
}
