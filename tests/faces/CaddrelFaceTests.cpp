/*
 * Checks the face that shows the twelve-hour day as a row of twelve circles. It tests the row's
 * geometry for a canvas and sizing, the pie path that fills the current circle, and the hour and
 * minute progress taken from a date. It then renders pictures through the fixture's Picture and
 * reads them back as grey levels at chosen points. centreOf hard-codes the 1000 x 800 fixed-point
 * row of the geometry cases, so a change to the sizes must be made in both places.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "FaceFixture.h"
#include "faces/CaddrelFace.h"

using namespace tindrel;
using namespace tindrel::testing;

namespace {

// Circle i of the row on a 1000 x 800 canvas at fixed points: diameter 40,
// gap 30, the row from x = 95.
kit::Point centreOf(int i) {
    // Pitch 70 is diameter 40 plus gap 30, and the added 20 is the radius; circle 3, the current
    // one at 3:15, is centred at 95 + 210 + 20 = 325.
    return {95 + 70.0 * i + 20, 400};
}

}  // namespace

// Diameter and gap are shares of the width held between 20 and 40 units.
TEST(CaddrelFace, Geometry) {
    // The row is centred: x0 = (width - (12 diameters + 11 gaps)) / 2 and y0 = height / 2 -
    // diameter / 2. For 1000 wide, 12 x 40 + 11 x 30 = 810 gives x0 = 95; for 400 wide, the held
    // 20 and 20 make a row of 460, so x0 = -30. In the fixed cases the third argument of settled
    // gives the line width, 1 when left out.
    const struct {
        kit::Size size;
        FaceContext context;
        double diameter, gap, x0, y0, lineWidth;
    } cases[] = {
        {{640, 640}, settled(Theme::day, kProportional), 25.6, 19.2, 60.8, 307.2, 0.8},
        {{400, 300}, settled(Theme::day, kFixed), 20, 20, -30, 140, 1},
        {{800, 600}, settled(Theme::day, kFixed), 32, 24, 76, 284, 1},
        {{1000, 800}, settled(Theme::day, kFixed), 40, 30, 95, 380, 1},
        {{1334, 800}, settled(Theme::day, kFixed), 40, 40, 207, 380, 1},
        {{800, 600}, settled(Theme::day, kFixed, 2), 32, 24, 76, 284, 2},
        // The height plays no part in the sizes, only in the unit.
        {{800, 100}, settled(Theme::day, kFixed), 32, 24, 76, 34, 1},
    };
    for (const auto& c : cases) {
        const CaddrelFace::Geometry g = CaddrelFace::geometry({0, 0, c.size.width, c.size.height}, c.context);
        EXPECT_NEAR(g.diameter, c.diameter, 1e-9) << c.size.width;
        EXPECT_NEAR(g.pitch, c.diameter + c.gap, 1e-9) << c.size.width;
        EXPECT_NEAR(g.x0, c.x0, 1e-9) << c.size.width;
        EXPECT_NEAR(g.y0, c.y0, 1e-9) << c.size.width;
        EXPECT_NEAR(g.lineWidth, c.lineWidth, 1e-9) << c.size.width;
    }
}

// A fraction at or below 0 gives an empty path, and one at or above 1 gives the full ellipse of
// the 100 x 100 square.
TEST(CaddrelFace, PieGrowsClockwiseFromTwelve) {
    EXPECT_TRUE(CaddrelFace::pie(100, 0).isEmpty());
    EXPECT_TRUE(CaddrelFace::pie(100, -0.1).isEmpty());
    EXPECT_EQ(CaddrelFace::pie(100, 1), kit::Path::ellipse({0, 0, 100, 100}));
    EXPECT_EQ(CaddrelFace::pie(100, 1.5), kit::Path::ellipse({0, 0, 100, 100}));

    // One probe per quadrant in y-up path coordinates: a quarter covers only the upper right
    // because the pie starts at twelve and grows clockwise, and 0.99 already reaches the upper
    // left.
    const kit::Point upperRight{75, 75}, lowerRight{75, 25}, lowerLeft{25, 25}, upperLeft{25, 75};
    const struct {
        double fraction;
        bool upperRight, lowerRight, lowerLeft, upperLeft;
    } cases[] = {
        {0.25, true, false, false, false},
        {0.5, true, true, false, false},
        {0.75, true, true, true, false},
        {0.99, true, true, true, true},
    };
    for (const auto& c : cases) {
        const kit::Path pie = CaddrelFace::pie(100, c.fraction);
        EXPECT_EQ(pie.contains(upperRight), c.upperRight) << c.fraction;
        EXPECT_EQ(pie.contains(lowerRight), c.lowerRight) << c.fraction;
        EXPECT_EQ(pie.contains(lowerLeft), c.lowerLeft) << c.fraction;
        EXPECT_EQ(pie.contains(upperLeft), c.upperLeft) << c.fraction;
    }
}

TEST(CaddrelFace, Progress) {
    // wholeMinutes drops the seconds (10:15:30 gives 15, not 15.5), and 22:00 and 12:59 read hours
    // 10 and 0.
    const struct {
        kit::Date date;
        bool wholeMinutes;
        int hour12;
        double minutes;
    } cases[] = {
        {at(10, 15, 30), false, 10, 15.5}, {at(10, 15, 30), true, 10, 15},
        {at(22, 0, 0), false, 10, 0},      {at(12, 59, 59, 500'000'000), false, 0, 59 + 59.5 / 60},
        {at(0, 0, 0), false, 0, 0},
    };
    for (const auto& c : cases) {
        const TwelveHourProgress p = CaddrelFace::progress(c.date, c.wholeMinutes);
        EXPECT_EQ(p.hour12, c.hour12);
        EXPECT_NEAR(p.minutes, c.minutes, 1e-9);
        EXPECT_NEAR(p.fraction, c.minutes / 60, 1e-9);
    }
}

TEST(CaddrelFace, PastHoursFilledCurrentHourAPieLaterOnesOutlined) {
    CaddrelFace face;
    const double background = backgroundGrey(Theme::day), ink = inkGrey(Theme::day);
    // At 3:15, probes 8 units from the centre of circle 3, read with y up, find the quarter pie
    // only in its upper-right quadrant.
    const Picture quarterPast(face, {1000, 800}, at(3, 15, 0), settled(Theme::day, kFixed), 2);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(quarterPast.grey(centreOf(i).x, 400), ink, kLevel) << i;
    const kit::Point now = centreOf(3);
    EXPECT_NEAR(quarterPast.grey(now.x + 8, now.y + 8), ink, kLevel);
    EXPECT_NEAR(quarterPast.grey(now.x + 8, now.y - 8), background, kLevel);
    EXPECT_NEAR(quarterPast.grey(now.x - 8, now.y - 8), background, kLevel);
    EXPECT_NEAR(quarterPast.grey(now.x - 8, now.y + 8), background, kLevel);
    for (int i = 4; i < 12; ++i) {
        EXPECT_NEAR(quarterPast.grey(centreOf(i).x, 400), background, kLevel) << i;
        // The outline, one point wide on the circle's left edge.
        EXPECT_NEAR(quarterPast.grey(centreOf(i).x - 19.75, 400), ink, kLevel) << i;
    }
    EXPECT_NEAR(quarterPast.grey(2, 2), background, kLevel);

    // On the hour the current circle has no pie yet.
    const Picture onTheHour(face, {1000, 800}, at(3, 0, 0), settled(Theme::day, kFixed), 2);
    EXPECT_NEAR(onTheHour.grey(now.x + 8, now.y + 8), background, kLevel);
    EXPECT_NEAR(onTheHour.grey(centreOf(2).x, 400), ink, kLevel);
}

TEST(CaddrelFace, DimmedThePieStepsOnceAMinute) {
    CaddrelFace face;
    // The two moments lie 59.9 s apart within one minute: dimmed, they give the same picture,
    // while lit, the later one shows more pie.
    const Picture dimmedEarly(face, {600, 200}, at(3, 15, 0), dimmed(Theme::night, kFixed));
    const Picture dimmedLate(face, {600, 200}, at(3, 15, 59, 900'000'000), dimmed(Theme::night, kFixed));
    EXPECT_TRUE(dimmedEarly.sameAs(dimmedLate));
    const Picture litLate(face, {600, 200}, at(3, 15, 59, 900'000'000), settled(Theme::night, kFixed));
    EXPECT_FALSE(dimmedEarly.sameAs(litLate));
}

TEST(CaddrelFace, ColoursByThemeAndInTheFade) {
    CaddrelFace face;
    // In the fade both greys move linearly with the progress: at 0.75 from night to day the
    // background is 10 + 231 x 0.75 = 183.25 levels and the ink 255 - 229 x 0.75 = 83.25.
    const struct {
        FaceContext context;
        double background, ink;
    } cases[] = {
        {settled(Theme::day, kFixed), 241 / 255.0, 26 / 255.0},
        {settled(Theme::night, kFixed), 10 / 255.0, 1.0},
        {fading(Theme::night, Theme::day, 0.75, kFixed), (10 + (241 - 10) * 0.75) / 255,
         (255 + (26 - 255) * 0.75) / 255},
    };
    for (const auto& c : cases) {
        const Picture picture(face, {1000, 800}, at(3, 15, 0), c.context);
        EXPECT_NEAR(picture.grey(2, 2), c.background, kLevel);
        EXPECT_NEAR(picture.grey(centreOf(0).x, 400), c.ink, kLevel);
    }
}

// 300 points wide: a row of 460 overflows by 80 on each side, so the picture
// of empty circles is its own mirror image.
TEST(CaddrelFace, ANarrowCanvasOverflowsBothSidesAlike) {
    CaddrelFace face;
    const Picture picture(face, {300, 100}, at(0, 0, 0), settled(Theme::day, kFixed));
    const kit::BitmapContext& bitmap = picture.bitmap();
    // Counts pixels clearly darker than the background, so the mirror comparison cannot pass on a
    // blank canvas.
    int inked = 0;
    for (int y = 0; y < bitmap.pixelHeight(); ++y)
        for (int x = 0; x < bitmap.pixelWidth(); ++x) {
            const kit::Color left = bitmap.pixel(x, y), right = bitmap.pixel(bitmap.pixelWidth() - 1 - x, y);
            // Curves drawn as Beziers are mirror images within a few levels of antialiasing.
            ASSERT_NEAR(left.red, right.red, 3 * kLevel) << x << ", " << y;
            inked += left.red < backgroundGrey(Theme::day) - 0.3;
        }
    EXPECT_GT(inked, 0);
    // Circle 2 starts at x = -80 + 2 x 40 = 0: the canvas's first column holds half its outline.
    EXPECT_NEAR(picture.grey(0.2, 50), (inkGrey(Theme::day) + backgroundGrey(Theme::day)) / 2, 0.05);
}

TEST(CaddrelFace, DegenerateCanvasesDrawTheBackgroundAtMost) {
    CaddrelFace face;
    expectDegenerateCanvasesDrawTheBackgroundAtMost(face, at(3, 15, 0));
}
