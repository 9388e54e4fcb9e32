/*
 * Checks the Quorlet face through its static geometry, hand angles and digit positions, and
 * through pixels sampled from drawn pictures. Geometry scales every width from a 640-point
 * reference by a unit, and the digits sit on a ring just inside the rim. Hand degrees step by
 * whole minutes or seconds, depending on the hand and on whether the wrist is down. The picture
 * tests confirm that rings and ones alternate round the dial, that hands point where the time
 * says, that a dimmed frame drops the second hand, and that degenerate canvases draw nothing but
 * background.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FaceFixture.h"
#include "faces/QuorletFace.h"

using namespace tindrel;
using namespace tindrel::testing;

TEST(QuorletFace, GeometryForTheFixtureSizes) {
    const struct {
        kit::Size size;
        FaceContext context;
        double diameter, unit, hourWidth, hourLength, minuteWidth, minuteLength, secondWidth, secondLength,
            tail, hub, box, digitRadius;
    } cases[] = {
        // A 640-point dial is the reference size: every width as drawn.
        {{800, 800}, settled(Theme::day), 640, 1, 9, 176, 7, 249.6, 2, 268.8, 64, 24, 28, 306},
        {{1000, 600}, settled(Theme::day), 480, 0.75, 6.75, 132, 5.25, 187.2, 1.5, 201.6, 48, 18, 21, 229.5},
        // Fixed points keep the point widths at any size.
        {{400, 400}, settled(Theme::day, kFixed), 320, 1, 9, 88, 7, 124.8, 2, 134.4, 32, 24, 28, 146},
        // The hairline widens the second hand only.
        {{400, 400},
         settled(Theme::day, kProportional, 2),
         320,
         0.5,
         4.5,
         88,
         3.5,
         124.8,
         2,
         134.4,
         32,
         12,
         14,
         153},
    };
    for (const auto& c : cases) {
        const QuorletFace::Geometry g = QuorletFace::geometry(c.size, c.context);
        SCOPED_TRACE(::testing::Message() << c.size.width << " x " << c.size.height);
        EXPECT_DOUBLE_EQ(g.diameter, c.diameter);
        EXPECT_DOUBLE_EQ(g.unit, c.unit);
        EXPECT_DOUBLE_EQ(g.hourWidth, c.hourWidth);
        EXPECT_DOUBLE_EQ(g.hourLength, c.hourLength);
        EXPECT_DOUBLE_EQ(g.minuteWidth, c.minuteWidth);
        EXPECT_DOUBLE_EQ(g.minuteLength, c.minuteLength);
        EXPECT_DOUBLE_EQ(g.secondWidth, c.secondWidth);
        EXPECT_DOUBLE_EQ(g.secondLength, c.secondLength);
        EXPECT_DOUBLE_EQ(g.tailLength, c.tail);
        EXPECT_DOUBLE_EQ(g.hubDiameter, c.hub);
        EXPECT_DOUBLE_EQ(g.digitBox, c.box);
        // The digit radius is half the diameter less half the box: 320 − 14 = 306, or 160 − 7 =
        // 153 when the unit halves the box.
        EXPECT_DOUBLE_EQ(g.digitRadius, c.digitRadius);
        // The centre is the canvas midpoint, even on a canvas that is not square.
        EXPECT_EQ(g.centre, (kit::Point{c.size.width / 2, c.size.height / 2}));
    }
}

TEST(QuorletFace, HandDegreesStepTheMinuteWhenTheWristIsDown) {
    const struct {
        kit::Date date;
        bool wristDown;
        // The hour uses whole minutes only: 10:08 gives 300 + 8 × 0.5 = 304. The minute takes
        // whole seconds with the wrist up (8 min 42 s → 52.2) and whole minutes with it down (8 ×
        // 6 = 48). The second keeps its fraction: 42.5 × 6 = 255.
        double hour, minute, second;
    } cases[] = {
        {at(10, 8, 42, 500'000'000), false, 304, 52.2, 255},
        {at(10, 8, 42, 500'000'000), true, 304, 48, 255},
        // Halfway between digit 6 (a "0") and digit 7 (a "1").
        {at(6, 30, 0), false, 195, 180, 0},
        {at(23, 59, 59, 999'000'000), true, 359.5, 354, 359.994},
    };
    for (const auto& c : cases) {
        const HandDegrees d = QuorletFace::handDegrees(c.date, c.wristDown, utc());
        EXPECT_NEAR(d.hour, c.hour, 1e-9);
        EXPECT_NEAR(d.minute, c.minute, 1e-9);
        EXPECT_NEAR(d.second, c.second, 1e-6);
    }
}

TEST(QuorletFace, DigitsAlternateRingsAndOnesClockwiseFromTwelve) {
    QuorletFace face;
    // At 15:00 the hands point right and up and miss the probed digits.
    const Picture drawn(face, {400, 400}, at(15, 0, 0), settled(Theme::day));
    const QuorletFace::Geometry g = QuorletFace::geometry({400, 400}, settled(Theme::day));
    const double box = g.digitBox;
    for (int i : {0, 1, 5, 6}) {
        const kit::Point c = QuorletFace::digitCentre(i, g.centre, g.diameter, g.unit);
        // Maps fractions of the digit's box to a pixel, with x rightwards and y upwards from its
        // lower-left corner, so (0.5, 0.5) is the box's centre.
        const auto local = [&](double x, double y) {
            return drawn.at(c.x - box / 2 + x * box, c.y - box / 2 + y * box);
        };
        SCOPED_TRACE(i);
        // Even digits are rings; odd digits are ones.
        if (i % 2 == 0) {
            EXPECT_TRUE(near(local(0.5, 0.5), background(Theme::day))) << "the ring's hole";
            EXPECT_TRUE(near(local(0.125, 0.5), ink(Theme::day))) << "the ring";
        } else {
            EXPECT_TRUE(near(local(0.125, 0.125), background(Theme::day))) << "empty lower left";
            EXPECT_TRUE(near(local(0.625, 0.5), ink(Theme::day))) << "the stem";
            EXPECT_TRUE(near(local(0.375, 0.875), ink(Theme::day))) << "the flag, upper left";
        }
    }
    // Digit 0 stands at twelve o'clock, digit 3 at three.
    EXPECT_EQ(QuorletFace::digitCentre(0, {320, 320}, 640, 1), (kit::Point{320, 320 + 306}));
    // Coordinates run y-up, so digit 0 lies 306 above the centre, and three steps of 30 degrees
    // put digit 3 306 to the right.
    const kit::Point three = QuorletFace::digitCentre(3, {320, 320}, 640, 1);
    EXPECT_NEAR(three.x, 320 + 306, 1e-9);
    EXPECT_NEAR(three.y, 320, 1e-9);
}

TEST(QuorletFace, HandsPointWhereTheTimeSays) {
    QuorletFace face;
    const Picture three(face, {400, 400}, at(15, 0, 0), settled(Theme::day));
    // The hour hand is 0.275 × 320 = 88 long, so radius 60 falls on it.
    EXPECT_TRUE(near(three.toward(90, 60), ink(Theme::day))) << "hour hand at three";
    EXPECT_TRUE(near(three.toward(270, 60), background(Theme::day)));
    EXPECT_TRUE(near(three.toward(0, 100), ink(Theme::day))) << "minute hand at twelve";

    // At 12:00:15 the second hand points at three and its tail at nine.
    const Picture quarter(face, {800, 800}, at(12, 0, 15), settled(Theme::day), 2);
    // Unlike Pallowin's, this second hand turns clockwise: at 15 s it points at three.
    EXPECT_TRUE(near(quarter.toward(90, 200), ink(Theme::day)));
    EXPECT_TRUE(near(quarter.toward(270, 40), ink(Theme::day))) << "the tail";
    // The tail is 0.1 × 640 = 64 long, so radius 40 lies on it and 80 lies past it.
    EXPECT_TRUE(near(quarter.toward(270, 80), background(Theme::day))) << "beyond the tail";
}

TEST(QuorletFace, AReducedLuminanceFrameHasNoSecondHand) {
    QuorletFace face;
    const Picture dim(face, {800, 800}, at(12, 0, 15), dimmed(Theme::night), 2);
    // The second hand and its tail are gone, while the minute hand, 249.6 long, still covers
    // radius 150.
    EXPECT_TRUE(near(dim.toward(90, 200), background(Theme::night)));
    EXPECT_TRUE(near(dim.toward(270, 40), background(Theme::night)));
    EXPECT_TRUE(near(dim.toward(0, 150), ink(Theme::night))) << "the minute hand stays";
}

TEST(QuorletFace, ColoursByThemeAndInTheFade) {
    QuorletFace face;
    // The shared fixture check runs at noon, with every hand at twelve.
    expectDialColoursByThemeAndInTheFade(face, at(12, 0, 0));
}

TEST(QuorletFace, EmptyTinyAndHugeCanvasesDrawNoMoreThanTheBackground) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    QuorletFace face;
    for (const kit::Size size : {kit::Size{0, 0}, kit::Size{0, 500}, kit::Size{1e9, 1e9}, kit::Size{1e9, 100},
                                 kit::Size{nan, 100}, kit::Size{inf, inf}}) {
        // Sizes that are zero, zero on one side, huge, NaN or infinite must leave each pixel
        // untouched or set to the day background.
        kit::BitmapContext bitmap({8, 8}, 1);
        face.draw(bitmap, size, 1, at(10, 8, 42), settled(Theme::day));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const kit::Color p = bitmap.pixel(x, y);
                EXPECT_TRUE(p.alpha == 0 || near(p, background(Theme::day)))
                    << size.width << " x " << size.height << " at " << x << ", " << y;
            }
    }
}
