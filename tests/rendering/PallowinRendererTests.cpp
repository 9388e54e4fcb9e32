/*
 * Tests PallowinRenderer, an analogue dial whose hour and minute hands turn clockwise while the
 * second hand, with its tail and cap in the accent red, turns the other way. The dial has sixty
 * marks and spans the short side times 0.8 / 0.9867. Two helpers turn layer transforms and dial
 * points into bearings clockwise from twelve, so that hand and mark angles can be compared with
 * hand-worked values. Layout is checked after a resize, and colours by sampling pixels of a model
 * snapshot for a day hour and a night hour.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "RendererFixture.h"
#include "faces/Accent.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/renderers/PallowinRenderer.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;

namespace {

// The direction a layer's local +y axis points to after its transform, in
// degrees clockwise from twelve o'clock.
double pointing(const kit::Layer& layer) {
    // The transform's c and d are where the local unit +y vector goes, without translation.
    // atan2(x, y) measures from +y towards +x.
    const kit::AffineTransform t = layer.transform();
    const kit::Point up{t.c, t.d};
    double degrees = std::atan2(up.x, up.y) * 180 / std::numbers::pi;
    // fmod folds the -180 to 180 range of atan2 into 0 to 360. A reading a hair under 360 is
    // snapped to 0 so that twelve o'clock compares equal to 0.
    degrees = std::fmod(degrees + 360, 360);
    return degrees > 360 - 1e-9 ? 0 : degrees;
}

// The same for a point in the dial, seen from its centre.
double bearing(kit::Point p, double c) {
    // The dial is square, so c serves as both centre coordinates.
    const double degrees = std::atan2(p.x - c, p.y - c) * 180 / std::numbers::pi;
    return std::fmod(degrees + 360, 360);
}

using Shown = tindrel::testing::Shown<PallowinRenderer>;

}  // namespace

TEST(PallowinRenderer, HourAndMinuteTurnClockwiseAndTheSecondHandTheOtherWay) {
    const struct {
        kit::Date at;
        double hour, minute, second;
    } cases[] = {
        {FixedClocks::utc(12, 0, 0), 0, 0, 0},
        // Fifteen seconds in: the second hand stands on nine o'clock.
        {FixedClocks::utc(12, 0, 15), 0, 1.5, 270},
        {FixedClocks::utc(12, 0, 45), 0, 4.5, 90},
        {FixedClocks::utc(15, 30, 45, 500'000'000), 105, 184.5, 360 - 273},
        {FixedClocks::utc(21, 10, 7, 250'000'000), 275, 60.7, 360 - 43.5},
    };
    for (const auto& c : cases) {
        Shown shown(c.at, {800, 800});
        const PallowinRenderer& r = *shown.renderer;
        EXPECT_NEAR(pointing(r.testing().hands.hourHand()), c.hour, 1e-9);
        EXPECT_NEAR(pointing(r.testing().hands.minuteHand()), c.minute, 1e-9);
        EXPECT_NEAR(pointing(r.testing().hands.secondHand()), c.second, 1e-9);

        // The tail hangs from the hub on the side away from the tip.
        const kit::Rect dial = r.testing().clockLayer.bounds();
        const double c0 = dial.width() / 2;
        const kit::AffineTransform toDial = r.testing().hands.secondHand().parentFromLayer();
        const kit::Rect tail = r.testing().hands.secondTail().frame();
        const kit::Point tailEnd = toDial.apply({tail.midX(), tail.minY()});
        // The tail's end lies 0.07 of the dial width from the hub, on the bearing opposite the
        // second hand.
        EXPECT_NEAR(std::hypot(tailEnd.x - c0, tailEnd.y - c0), 0.07 * dial.width(), 1e-9);
        EXPECT_NEAR(std::fmod(bearing(tailEnd, c0) + 180, 360), c.second, 1e-6);
    }
}

TEST(PallowinRenderer, LayoutPlacesTheDialForTheCurrentSize) {
    const struct {
        kit::Size size;
        double longThickness, shortThickness;
    } cases[] = {
        {{1000, 800}, 800 * 0.8 / 0.9867 * 0.005, 800 * 0.8 / 0.9867 * 0.002},
        // A small dial keeps its marks at least two and one points thick.
        {{300, 300}, 2, 1},
    };
    for (const auto& c : cases) {
        // Laid out at another size first: a resize must re-place the whole dial.
        Shown shown(FixedClocks::utc(12, 0, 0), {640, 480});
        shown.host->setContentSize(c.size);
        shown.renderer->layoutIfNeeded();
        const PallowinRenderer& r = *shown.renderer;
        const double fp = std::min(c.size.width, c.size.height) * 0.8 / 0.9867;
        const kit::Rect frame = r.testing().clockLayer.frame();
        EXPECT_NEAR(frame.width(), fp, 1e-9);
        EXPECT_NEAR(frame.midX(), c.size.width / 2, 1e-9);
        EXPECT_NEAR(frame.midY(), c.size.height / 2, 1e-9);

        const double centre = fp / 2;
        for (const auto& hand : {&r.testing().hands.hourHand(), &r.testing().hands.minuteHand(),
                                 &r.testing().hands.secondHand()}) {
            EXPECT_NEAR(hand->position().x, centre, 1e-9);
            EXPECT_NEAR(hand->position().y, centre, 1e-9);
        }
        EXPECT_NEAR(r.testing().hands.centerCap().frame().midX(), centre, 1e-9);
        EXPECT_NEAR(r.testing().hands.secondHand().bounds().height(), 0.43335 * fp, 1e-9);
        // Each mark's outer end sits 0.00665 of the dial inside its edge, and both ends of mark i
        // lie on the bearing i x 6 degrees. Every fifth mark is long, at 0.03 of the dial against
        // 0.01335.
        const double outer = centre - 0.00665 * fp;
        ASSERT_EQ(r.testing().markerLayers.size(), 60u);
        for (int i = 0; i < 60; ++i) {
            const kit::Layer& mark = *r.testing().markerLayers[i];
            const bool isLong = i % 5 == 0;
            const kit::Rect b = mark.bounds();
            EXPECT_NEAR(b.width(), (isLong ? 0.03 : 0.01335) * fp, 1e-9) << i;
            EXPECT_NEAR(b.height(), isLong ? c.longThickness : c.shortThickness, 1e-9) << i;
            const kit::AffineTransform toDial = mark.parentFromLayer();
            const kit::Point outerEnd = toDial.apply({b.width(), b.height() / 2});
            const kit::Point innerEnd = toDial.apply({0, b.height() / 2});
            EXPECT_NEAR(std::hypot(outerEnd.x - centre, outerEnd.y - centre), outer, 1e-9) << i;
            EXPECT_NEAR(bearing(outerEnd, centre), i * 6.0, 1e-6) << i;
            EXPECT_NEAR(bearing(innerEnd, centre), i * 6.0, 1e-6) << i;
        }
    }
}

TEST(PallowinRenderer, PaintsInkAndTheAccentRed) {
    const struct {
        int hour;
        Theme theme;
    } cases[] = {{12, Theme::day}, {22, Theme::night}};
    auto near = [](const kit::Color& a, const kit::Color& b) {
        return std::fabs(a.red - b.red) < 1.0 / 255 && std::fabs(a.green - b.green) < 1.0 / 255 &&
               std::fabs(a.blue - b.blue) < 1.0 / 255;
    };
    for (const auto& c : cases) {
        // Fifteen seconds past the hour: hour and minute hands up, second hand left.
        Shown shown(FixedClocks::utc(c.hour, 0, 15), {400, 400});
        const kit::Image image = shown.host->snapshot(kit::RenderMode::model());
        const kit::Color ink = c.theme.foreground().cgColor();
        const std::string label = std::to_string(c.hour);
        EXPECT_TRUE(near(image.pixel(2, 2), c.theme.background().cgColor())) << label;
        EXPECT_TRUE(near(image.pixel(200, 200 - 60), ink)) << label << " hands up";
        EXPECT_TRUE(near(image.pixel(200 - 60, 200), Accent::red())) << label << " second hand left";
        EXPECT_TRUE(near(image.pixel(200 + 18, 200), Accent::red())) << label << " tail right";
        EXPECT_TRUE(near(image.pixel(200 + 30, 200), c.theme.background().cgColor()))
            << label << " past the tail";
        EXPECT_TRUE(near(image.pixel(200 + 9, 200), Accent::red())) << label << " cap";
        EXPECT_TRUE(near(image.pixel(200, 200), ink)) << label << " inner cap";
        // Twelve o'clock's long mark, just inside the dial's top edge.
        const double fp = 400 * 0.8 / 0.9867;
        // The sampled y is the dial's top edge, plus the 0.00665 inset, plus half of the 0.03 long
        // mark. That is the middle of the twelve o'clock mark, about y = 44.
        EXPECT_TRUE(near(image.pixel(200, int(200 - fp / 2 + 0.00665 * fp + 0.015 * fp)), ink)) << label;
    }
}
