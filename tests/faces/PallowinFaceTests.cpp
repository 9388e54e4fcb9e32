/*
 * Checks the Pallowin face and its StationDial marks two ways: by the geometry they compute, and
 * by pixels sampled from drawn pictures. The tests cover sizes and widths taken from the canvas
 * and FaceContext, minute marks that end on the rim, a second hand that turns counter-clockwise, a
 * dimmed frame that keeps only the hub, colours by theme, and canvases too odd to hold a dial.
 * Picture's toward takes degrees clockwise from twelve and a radius, so each test picks a time
 * whose hands stay clear of its probes.
 */
#include <gtest/gtest.h>

#include <limits>

#include "FaceFixture.h"
#include "faces/Accent.h"
#include "faces/PallowinFace.h"
#include "faces/StationDial.h"

using namespace tindrel;
using namespace tindrel::testing;

TEST(PallowinFace, GeometryForTheFixtureSizes) {
    // The diameter is 0.8 of the shorter side over 0.9867: 640 × 0.8 = 512 here, and the 1000 ×
    // 800 case gives 800 × 0.8 = 640.
    const double d640 = 512 / 0.9867;
    const struct {
        kit::Size size;
        FaceContext context;
        // Widths and hubs are the 800-point figures 9, 7, 2, 24 and 12, scaled by g to 7.2, 5.6,
        // 1.6, 19.2 and 9.6 at g = 0.8; the lengths checked below are fixed fractions of the
        // diameter in every case.
        double diameter, hourWidth, minuteWidth, secondWidth, hub, innerHub;
    } cases[] = {
        // g = 0.8 on a 640-point canvas.
        {{640, 640}, settled(Theme::day), d640, 7.2, 5.6, 1.6, 19.2, 9.6},
        // As in the renderer: point widths under fixed points.
        {{640, 640}, settled(Theme::day, kFixed), d640, 9, 7, 2, 24, 12},
        // A hairline wider than 2g widens the second hand, not the others.
        {{640, 640}, settled(Theme::day, kProportional, 3), d640, 7.2, 5.6, 3, 19.2, 9.6},
        {{1000, 800}, settled(Theme::day), 640 / 0.9867, 9, 7, 2, 24, 12},
    };
    for (const auto& c : cases) {
        const PallowinFace::Geometry g = PallowinFace::geometry(c.size, c.context);
        SCOPED_TRACE(::testing::Message() << c.size.width << " x " << c.size.height);
        EXPECT_DOUBLE_EQ(g.diameter, c.diameter);
        EXPECT_DOUBLE_EQ(g.hourWidth, c.hourWidth);
        EXPECT_DOUBLE_EQ(g.minuteWidth, c.minuteWidth);
        EXPECT_DOUBLE_EQ(g.secondWidth, c.secondWidth);
        EXPECT_DOUBLE_EQ(g.hubDiameter, c.hub);
        EXPECT_DOUBLE_EQ(g.innerHubDiameter, c.innerHub);
        EXPECT_DOUBLE_EQ(g.hourLength, 0.275 * c.diameter);
        EXPECT_DOUBLE_EQ(g.minuteLength, 0.325 * c.diameter);
        EXPECT_DOUBLE_EQ(g.secondLength, 0.43335 * c.diameter);
        EXPECT_DOUBLE_EQ(g.tailLength, 0.07 * c.diameter);
    }
}

TEST(StationDial, MarksOfTheDial) {
    const double fp = 800 * 0.8 / 0.9867;
    const struct {
        int index;
        double diameter, unit, hairline;
        bool major;
        // Majors fall on indices 0, 5 and 10 here. On a 243 dial, 0.005 × 243 = 1.215 and 0.002 ×
        // 243 = 0.486 fall below the floors of 2 and 1 at unit 1. At unit 0.375 the minor floor
        // drops to 0.375, so 0.486 stands, and a 2.5 hairline outweighs every other width.
        double length, width;
    } cases[] = {
        {0, fp, 1, 0, true, 0.03 * fp, 0.005 * fp},
        {1, fp, 1, 0, false, 0.01335 * fp, 0.002 * fp},
        // Small dials hold the widths at 2g and g...
        {5, 243, 1, 0, true, 0.03 * 243, 2},
        {59, 243, 1, 0, false, 0.01335 * 243, 1},
        {59, 243, 0.375, 0, false, 0.01335 * 243, 0.002 * 243},
        // ...and no mark is thinner than the hairline.
        {10, 243, 0.375, 2.5, true, 0.03 * 243, 2.5},
    };
    for (const auto& c : cases) {
        const StationDial::Mark m = StationDial::mark(c.index, c.diameter, c.unit, c.hairline);
        EXPECT_EQ(m.major, c.major) << c.index;
        EXPECT_DOUBLE_EQ(m.length, c.length) << c.index;
        EXPECT_DOUBLE_EQ(m.width, c.width) << c.index;
        // Each index turns pi/30, six degrees, and every mark ends 0.00665d inside the dial's
        // radius.
        EXPECT_NEAR(m.angle, c.index * std::numbers::pi / 30, 1e-12) << c.index;
        EXPECT_DOUBLE_EQ(m.outerRadius, c.diameter / 2 - 0.00665 * c.diameter) << c.index;
    }
}

TEST(PallowinFace, MarksEndOnTheRim) {
    PallowinFace face;
    // At 6:30:30 the hands point down, and the second hand's tail, 0.07d long, stays far from the
    // rim, so the probes near twelve see only marks.
    const Picture drawn(face, {800, 800}, at(6, 30, 30), settled(Theme::day), 2);
    const double d = 640 / 0.9867;
    const double outer = d / 2 - 0.00665 * d;
    EXPECT_TRUE(near(drawn.toward(0, outer - 0.015 * d), ink(Theme::day))) << "the long mark at twelve";
    EXPECT_TRUE(near(drawn.toward(0, outer + 1), background(Theme::day))) << "nothing past the rim";
    EXPECT_TRUE(near(drawn.toward(0, outer - 0.03 * d - 1), background(Theme::day))) << "nor inside the mark";
    // The one-minute mark, six degrees round, is only 0.002d wide (about 1.3 points), so the probe
    // asks only that the red channel fall below half, not for full ink.
    EXPECT_LT(drawn.toward(6, outer - 0.006 * d).red, 0.5) << "a short mark at one minute";
    EXPECT_TRUE(near(drawn.toward(3, outer - 0.006 * d), background(Theme::day))) << "between the marks";
}

TEST(PallowinFace, TheSecondHandTurnsCounterClockwise) {
    const struct {
        int second;
        double hand, tail;  // degrees clockwise from twelve
    } cases[] = {{15, 270, 90}, {45, 90, 270}};
    PallowinFace face;
    for (const auto& c : cases) {
        const Picture drawn(face, {400, 400}, at(12, 0, c.second), settled(Theme::day), 2);
        // The red is matched within three 8-bit steps.
        EXPECT_TRUE(near(drawn.toward(c.hand, 100), Accent::red(), 3.0 / 255)) << c.second;
        EXPECT_TRUE(near(drawn.toward(c.tail, 15), Accent::red(), 3.0 / 255)) << c.second << " tail";
        // Radius 100 lies well past the tail's end: 0.07 × 320 / 0.9867 is about 23 on this 400
        // canvas.
        EXPECT_TRUE(near(drawn.toward(c.tail, 100), background(Theme::day))) << c.second;
    }
}

TEST(PallowinFace, AReducedLuminanceFrameKeepsTheRedDiscOnly) {
    PallowinFace face;
    const Picture drawn(face, {400, 400}, at(12, 0, 15), dimmed(Theme::night), 2);
    EXPECT_TRUE(near(drawn.toward(270, 100), background(Theme::night)));
    EXPECT_TRUE(near(drawn.toward(90, 15), background(Theme::night)));
    // On 400 points g is 0.5, so the red hub has radius 6 and the ink disc radius 3. Radius 4.5
    // lies between them, at 135 degrees, away from both hands at twelve.
    EXPECT_TRUE(near(drawn.toward(135, 4.5), Accent::red(), 3.0 / 255)) << "the red disc stays";
    EXPECT_TRUE(near(drawn.at(200, 200), ink(Theme::night))) << "the ink disc on it";
}

TEST(PallowinFace, ColoursByThemeAndInTheFade) {
    PallowinFace face;
    expectDialColoursByThemeAndInTheFade(face, at(12, 0, 0));
}

TEST(PallowinFace, EmptyAndHugeCanvasesDrawNoMoreThanTheBackground) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    PallowinFace face;
    for (const kit::Size size :
         {kit::Size{0, 0}, kit::Size{300, 0}, kit::Size{1e9, 1e9}, kit::Size{nan, nan}}) {
        // Each pixel of this 8 × 8 bitmap must be left untouched (alpha 0) or painted the night
        // background, whatever size the face is told.
        kit::BitmapContext bitmap({8, 8}, 1);
        face.draw(bitmap, size, 1, at(10, 8, 42), settled(Theme::night));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const kit::Color p = bitmap.pixel(x, y);
                EXPECT_TRUE(p.alpha == 0 || near(p, background(Theme::night)))
                    << size.width << " x " << size.height;
            }
    }
}

TEST(PallowinFace, ItsRedIsTheAccentRed) {
    EXPECT_EQ(PallowinFace::red(), Accent::red());
}
