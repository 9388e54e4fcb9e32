/*
 * Tests SkellanComplicationView, which draws the Skellan face into a view of a given point size
 * and display scale. shapes works out the pixel geometry from the size times the scale and returns
 * the mark and hand paths in points, or nothing when the view is too small. shown renders a view
 * through a ManualViewHost and snapshots it so single pixels can be checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "FaceFixture.h"
#include "faces/SkellanComplicationView.h"
#include "kit/views/ManualViewHost.h"

using namespace tindrel;
using tindrel::testing::at;

namespace {

// Counts subpaths by their moveTo elements, one per drawn mark.
int subpaths(const kit::Path& path) {
    int n = 0;
    for (const auto& e : path.elements()) n += e.type == kit::PathElement::Type::moveTo;
    return n;
}

// A fresh host for each call, sized in points at the given scale.
kit::Image shown(const std::shared_ptr<SkellanComplicationView>& view, kit::Size size, double scale) {
    auto host = kit::ManualViewHost::make(size, scale);
    host->setContentView(view);
    return host->snapshot(kit::RenderMode::model());
}

}  // namespace

TEST(SkellanComplicationView, AHundredPointViewAtScaleTwo) {
    EXPECT_EQ(SkellanFace::geometry(200, 200, SkellanComplicationView::radiusFraction),
              (SkellanFace::Geometry{100, 100, 50, 8, 4, 62, 283}));
    const auto shapes = SkellanComplicationView::shapes({100, 100}, 2, at(10, 7, 42));
    ASSERT_TRUE(shapes);
    EXPECT_EQ(subpaths(shapes->marks), 12) << "the hour marks only";
    // Marks from radius 50 to 58 pixels: 25 to 29 points from the centre.
    const kit::Rect marks = shapes->marks.boundingBox();
    EXPECT_NEAR(marks.minX(), 50 - 29, 1e-9);
    EXPECT_NEAR(marks.maxX(), 50 + 29, 1e-9);
    EXPECT_NEAR(marks.minY(), 50 - 29, 1e-9);
    EXPECT_NEAR(marks.maxY(), 50 + 29, 1e-9);
    // At 10:07:42 the digital hands stand on ten o'clock and on seven minutes.
    const double minute = 42 * std::numbers::pi / 180;
    EXPECT_TRUE(shapes->minuteHand.contains({50 + 40 * std::sin(minute), 50 + 40 * std::cos(minute)}));
    EXPECT_FALSE(shapes->minuteHand.contains({50 + 30 * std::sin(minute), 50 + 30 * std::cos(minute)}))
        << "hands start at the tip, 31 points out";
    // Ten o'clock at 30 degrees per hour is 300 degrees.
    const double hour = 300 * std::numbers::pi / 180;
    EXPECT_TRUE(shapes->hourHand.contains({50 + 40 * std::sin(hour), 50 + 40 * std::cos(hour)}));
}

TEST(SkellanComplicationView, HandsEndAtTheClippingCircle) {
    auto view = std::make_shared<SkellanComplicationView>(at(10, 7, 42));
    const kit::Image image = shown(view, {100, 100}, 2);
    const double minute = 42 * std::numbers::pi / 180;
    const auto pixel = [&](double r) {
        const double x = 50 + r * std::sin(minute), y = 50 + r * std::cos(minute);
        // Points become pixels by doubling, and the row is flipped because image rows count from
        // the top.
        return image.pixel(int(x * 2), image.height() - 1 - int(y * 2));
    };
    EXPECT_TRUE(tindrel::testing::near(pixel(40), kit::Color::white())) << "inside the circle";
    // At 60 points along 42 degrees the point is about (90.1, 94.6): inside the 100-point square,
    // but 60 from the centre and so past the 50-point circle.
    EXPECT_EQ(pixel(60).alpha, 0) << "inside the square, outside the circle";
    EXPECT_EQ(image.pixel(1, 1).alpha, 0);

    // A new primary colour recolours the hand; 199 is the last row of the 200-pixel image.
    view->setPrimary(kit::Color::sRGB(0.2, 0.4, 0.6));
    EXPECT_TRUE(tindrel::testing::near(
        shown(view, {100, 100}, 2)
            .pixel(int((50 + 40 * std::sin(minute)) * 2), 199 - int((50 + 40 * std::cos(minute)) * 2)),
        view->primary()));
}

// Eight pixels a side is the smallest geometry, whatever the points: 3.75
// points at scale 2 round to 8 pixels and draw.
TEST(SkellanComplicationView, ViewsBelowEightPixelsASideShowNothing) {
    const struct {
        kit::Size size;
        double scale;
        bool drawn;
    } cases[] = {
        {{3.75, 3.75}, 2, true}, {{3.7, 3.7}, 2, false}, {{4, 4}, 2, true},      {{3.75, 100}, 2, true},
        {{100, 3.7}, 2, false},  {{8, 8}, 1, true},      {{7.4, 8}, 1, false},   {{7.5, 8}, 1, true},
        {{0, 0}, 2, false},      {{1e9, 1e9}, 2, false}, {{100, 100}, 0, false},
    };
    // 3.7 at scale 2 is 7.4 pixels, under 8, while 7.5 at scale 1 rounds to 8 and draws; a zero
    // scale, a zero size or a huge size also give nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size.width << " x " << c.size.height << " @ " << c.scale);
        EXPECT_EQ(SkellanComplicationView::shapes(c.size, c.scale, at(10, 7, 0)).has_value(), c.drawn);
    }
    // A view too small for shapes renders fully transparent.
    const kit::Image tiny = shown(std::make_shared<SkellanComplicationView>(at(10, 7, 0)), {3.7, 3.7}, 2);
    for (int y = 0; y < tiny.height(); ++y)
        for (int x = 0; x < tiny.width(); ++x) EXPECT_EQ(tiny.pixel(x, y).alpha, 0);
}
