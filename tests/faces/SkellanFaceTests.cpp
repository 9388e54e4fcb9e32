/*
 * Tests SkellanFace's pure steps and its drawing. geometry turns pixel sides and a radius fraction
 * into whole-pixel values: a centre, a mark start R, a mark length L, a thickness T, a hand tip
 * and a reach. quantised snaps a date to the values each hand shows for a movement, and angles
 * turns those values into radians. draw paints into a BitmapContext, and parts returns the paths
 * for a y-down canvas. The pixel tests build the expected rectangles from the geometry and compare
 * every probed pixel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <vector>

#include "FaceFixture.h"
#include "faces/Accent.h"
#include "faces/SkellanFace.h"
#include "kit/graphics/BitmapContext.h"

using namespace tindrel;
using tindrel::testing::utc;

namespace {

constexpr double kPi = std::numbers::pi;

// The fixture moments fall on 14 June 2025.
kit::Date at(int hour, int minute, int second, int nanosecond = 0) {
    // Every moment is in UTC, matching the utc() zone passed to quantised.
    return tindrel::testing::utcDate(2025, 6, 14, hour, minute, second, nanosecond);
}

using Geometry = SkellanFace::Geometry;
using Movement = SkellanFace::Movement;

}  // namespace

// Each case gives pixel width, height, fraction and the expected geometry; a side under 8 pixels,
// or a NaN or infinite input, gives no geometry.
TEST(SkellanFace, PixelGeometry) {
    const struct {
        double w, h, fraction;
        std::optional<Geometry> expected;
    } cases[] = {
        {1600, 1000, 0.4, Geometry{800, 500, 400, 24, 4, 436, 1887}},
        {2880, 1800, 0.4, Geometry{1440, 900, 720, 44, 8, 786, 3397}},
        {8, 8, 0.4, Geometry{4, 4, 1, 8, 4, 13, 12}},
        // r 450: L = 2 x round(13.5) = 28, and the ring is held to floor(450) - 42.
        {1000, 1000, 0.45, Geometry{500, 500, 408, 28, 4, 450, 1415}},
        {7, 8, 0.4, std::nullopt},
        {8, 7, 0.4, std::nullopt},
        {NAN, 100, 0.4, std::nullopt},
        {100, INFINITY, 0.4, std::nullopt},
        {100, 100, NAN, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SkellanFace::geometry(c.w, c.h, c.fraction), c.expected)
            << c.w << " x " << c.h << " @ " << c.fraction;
    }
}

TEST(SkellanFace, GeometryStaysOnWholePixelsAtEverySize) {
    // Sides from 8 to 3000 in steps of 7, both square and 1.6 wide, at the full fraction.
    for (double side = 8; side <= 3000; side += 7) {
        for (double aspect : {1.0, 1.6}) {
            const auto g = SkellanFace::geometry(side * aspect, side, SkellanFace::fullRadiusFraction);
            ASSERT_TRUE(g);
            EXPECT_EQ(std::fmod(g->T, 4), 0) << side;  // so T/2 and T/4 are whole too
            EXPECT_EQ(std::fmod(g->L, 2), 0) << side;
            EXPECT_GE(g->L, 2 * g->T) << side;
            if (g->R > 1) {
                // Once the ring has room, the tip stays within 0.45 of the height, which is the
                // shorter side in both aspects.
                EXPECT_LE(g->tip, 0.45 * side) << side;
            }
        }
    }
}

// Hand values are seconds since midnight. Digital at 10:59:59.9 gives 36000 (10 h), 39540 (10:59)
// and 39599. Mechanical keeps a fraction: 0.3 s shows as 0.25 and 0.9 s as 0.875, both whole
// eighths not above the true fraction. Quartz drops the fraction.
TEST(SkellanFace, QuantisedHandValues) {
    const struct {
        kit::Date date;
        Movement movement;
        SkellanFace::HandValues expected;
    } cases[] = {
        // Digital hands jump: the hour hand stays on 10 until 11:00:00 exactly.
        {at(10, 59, 59, 900000000), Movement::digital, {36000, 39540, 39599}},
        {at(11, 0, 0), Movement::digital, {39600, 39600, 39600}},
        {at(12, 0, 0, 300000000), Movement::mechanical, {43200.25, 43200.25, 43200.25}},
        {at(10, 59, 59, 900000000), Movement::mechanical, {39599.875, 39599.875, 39599.875}},
        {at(12, 0, 0, 300000000), Movement::quartz, {43200, 43200, 43200}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SkellanFace::quantised(c.date, c.movement, utc()), c.expected)
            << static_cast<int>(c.movement) << " " << c.date.secondsSince1970;
    }
}

TEST(SkellanFace, HandAnglesPointFromTwelveClockwise) {
    // Midnight and noon give -π/2 for every hand, so twelve o'clock sits at -π/2 and angles grow
    // clockwise from three.
    for (const kit::Date date : {at(0, 0, 0), at(12, 0, 0)}) {
        const auto a = SkellanFace::angles(SkellanFace::quantised(date, Movement::digital, utc()));
        EXPECT_DOUBLE_EQ(a.hour, -kPi / 2);
        EXPECT_DOUBLE_EQ(a.minute, -kPi / 2);
        EXPECT_DOUBLE_EQ(a.second, -kPi / 2);
    }
    // At 10:59:59.9 the digital hour hand lies on the ten o'clock mark (mark 35
    // counting clockwise from three).
    const auto a =
        SkellanFace::angles(SkellanFace::quantised(at(10, 59, 59, 900000000), Movement::digital, utc()));
    // 36000 s is 10/12 of a turn: 10/12 × 2π − π/2 = 7π/6 = 35π/30.
    EXPECT_NEAR(a.hour, 35 * kPi / 30, 1e-12);
    EXPECT_NEAR(a.minute, 59.0 / 60 * 2 * kPi - kPi / 2, 1e-12);
    EXPECT_NEAR(a.second, 59.0 / 60 * 2 * kPi - kPi / 2, 1e-12);
}

namespace {

// A device-pixel rectangle, y up from the bitmap's bottom row, half-open.
struct PixelRect {
    double x0, y0, x1, y1;
    kit::Color color;
    // Half-open, so rectangles that touch share no pixel; callers test pixel centres.
    bool contains(double x, double y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

enum class Direction { right, down, left, up };

// A bar lying along a direction from the centre, between distances `from` and
// `to`, `width` across.
PixelRect bar(const Geometry& g, Direction direction, double from, double to, double width,
              kit::Color color) {
    // Half the width lies on each side of the axis through the centre.
    const double h = width / 2;
    switch (direction) {
        case Direction::right:
            return {g.cx + from, g.cy - h, g.cx + to, g.cy + h, color};
        case Direction::left:
            return {g.cx - to, g.cy - h, g.cx - from, g.cy + h, color};
        case Direction::up:
            return {g.cx - h, g.cy + from, g.cx + h, g.cy + to, color};
        case Direction::down:
            return {g.cx - h, g.cy - to, g.cx + h, g.cy - from, color};
    }
    // Unreachable for the four enumerators; it gives every path a return value.
    return {};
}

bool sameByte(double a, double b) {
    // Within half a byte step, so colours that round to the same 8-bit value match.
    return std::fabs(a - b) < 0.5 / 255;
}

bool sameColor(const kit::Color& a, const kit::Color& b) {
    return sameByte(a.red, b.red) && sameByte(a.green, b.green) && sameByte(a.blue, b.blue) &&
           sameByte(a.alpha, b.alpha);
}

}  // namespace

// Marks and hands on the axes must fill whole device pixels: every pixel in and
// around them is exactly the background, the ink or the red, never a blend.
TEST(SkellanFace, AxisAlignedMarksAndHandsAreCrispAtScaleOneAndTwo) {
    const kit::Color background = kit::Color::white();
    const kit::Color ink = kit::Color::black();
    const kit::Color red = Accent::red();
    const struct {
        kit::Date date;
        Direction hour, minute, second;
    } times[] = {
        {at(3, 0, 0), Direction::right, Direction::up, Direction::up},
        {at(9, 30, 45), Direction::left, Direction::down, Direction::left},
    };
    for (double scale : {1.0, 2.0}) {
        for (const auto& time : times) {
            const kit::Size size{401, 301};  // odd pixel sides at scale 1: the centre must round
            kit::BitmapContext bitmap(size, scale);
            SkellanFace::draw(bitmap, size, scale, time.date, background, ink, red, Movement::digital,
                              SkellanFace::fullRadiusFraction);
            // Geometry from the bitmap's own pixel sides; at scale 2 the canvas is 802 by 602.
            const Geometry g = *SkellanFace::geometry(bitmap.pixelWidth(), bitmap.pixelHeight(), 0.4);

            // Drawing order: later rectangles cover earlier ones.
            std::vector<PixelRect> rects;
            // The four axis marks run from R to R+L, T wide; then come the hour hand (2T), the
            // minute hand (T) and the red second hand (T/2), each from the tip outward.
            for (Direction d : {Direction::right, Direction::down, Direction::left, Direction::up})
                rects.push_back(bar(g, d, g.R, g.R + g.L, g.T, ink));
            rects.push_back(bar(g, time.hour, g.tip, g.tip + g.reach, 2 * g.T, ink));
            rects.push_back(bar(g, time.minute, g.tip, g.tip + g.reach, g.T, ink));
            rects.push_back(bar(g, time.second, g.tip, g.tip + g.reach, g.T / 2, red));

            int probed = 0;
            for (const PixelRect& probe : rects) {
                const int margin = 3;  // less than the gap between a mark's end and the hands' tip
                for (int y = std::max(0, int(probe.y0) - margin);
                     y < std::min(bitmap.pixelHeight(), int(probe.y1) + margin); ++y) {
                    for (int x = std::max(0, int(probe.x0) - margin);
                         x < std::min(bitmap.pixelWidth(), int(probe.x1) + margin); ++x) {
                        kit::Color expected = background;
                        // The last rectangle holding the pixel centre sets the expected colour, as
                        // the later-drawn shape would.
                        for (const PixelRect& r : rects)
                            if (r.contains(x + 0.5, y + 0.5)) expected = r.color;
                        // Bitmap rows count down from the top, so the row index is flipped.
                        const kit::Color actual = bitmap.pixel(x, bitmap.pixelHeight() - 1 - y);
                        ++probed;
                        ASSERT_TRUE(sameColor(actual, expected))
                            << "scale " << scale << " pixel (" << x << ", " << y << ") is " << actual.red
                            << " " << actual.green << " " << actual.blue << " " << actual.alpha;
                    }
                }
            }
            // Guards against probe loops that checked almost nothing.
            EXPECT_GT(probed, 1000);
            // The hands run off the canvas (beside the red second hand where they share a line).
            const int hourRow = bitmap.pixelHeight() - 1 - int(g.cy + g.T - 1);
            EXPECT_TRUE(sameColor(
                bitmap.pixel(time.hour == Direction::right ? bitmap.pixelWidth() - 1 : 0, hourRow), ink));
            // Likewise the minute bar's last column; with T 4 it is cx+1, just right of the red
            // bar's cx-1 to cx.
            const int minuteColumn = int(g.cx + g.T / 2 - 1);
            EXPECT_TRUE(sameColor(
                bitmap.pixel(minuteColumn, time.minute == Direction::up ? 0 : bitmap.pixelHeight() - 1),
                ink));
        }
    }
}

// Night theme: with reduced luminance no pixel is accent red, while more than 500 white pixels
// (marks and the hour and minute hands) remain and the corner shows the night background.
TEST(SkellanFace, SecondHandOnlyWithoutReducedLuminance) {
    const struct {
        bool reduced;
        bool expectRed;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        const kit::Size size{200, 150};
        kit::BitmapContext bitmap(size, 2.0);
        SkellanFace face;
        face.draw(bitmap, size, 2.0, at(8, 20, 40),
                  FaceContext(Theme::night, c.reduced, FaceContext::Sizing::proportional, 0, std::nullopt));
        int red = 0, ink = 0;
        for (int y = 0; y < bitmap.pixelHeight(); ++y) {
            for (int x = 0; x < bitmap.pixelWidth(); ++x) {
                const kit::Color p = bitmap.pixel(x, y);
                if (sameColor(p, Accent::red())) ++red;
                if (sameColor(p, kit::Color::white())) ++ink;
            }
        }
        EXPECT_EQ(red > 0, c.expectRed) << c.reduced;
        EXPECT_GT(ink, 500) << "marks and the hour and minute hands are drawn";
        EXPECT_TRUE(sameColor(bitmap.pixel(1, 1), Theme(Theme::night).background().cgColor()));
    }
}

TEST(SkellanFace, TinyCanvasDrawsOnlyTheBackground) {
    // A 7-pixel side at scale 1 is under 8, so draw leaves only the background and parts returns
    // nothing.
    for (const kit::Size size : {kit::Size{7, 50}, kit::Size{50, 7}}) {
        kit::BitmapContext bitmap(size, 1.0);
        SkellanFace::draw(bitmap, size, 1.0, at(3, 0, 0), kit::Color::white(), kit::Color::black(),
                          Accent::red(), Movement::digital, 0.4);
        for (int y = 0; y < bitmap.pixelHeight(); ++y)
            for (int x = 0; x < bitmap.pixelWidth(); ++x)
                ASSERT_TRUE(sameColor(bitmap.pixel(x, y), kit::Color::white()));
        EXPECT_FALSE(SkellanFace::parts(size.width, size.height, at(3, 0, 0), Movement::digital, 0.4,
                                        SkellanFace::Marks::all));
    }
}

// parts works in y-down coordinates, so a hand pointing down has the larger y.
TEST(SkellanFace, PartsAreLaidOutForAYDownCanvas) {
    const auto parts =
        SkellanFace::parts(400, 300, at(9, 30, 45), Movement::digital, 0.4, SkellanFace::Marks::all);
    ASSERT_TRUE(parts);
    const Geometry g = *SkellanFace::geometry(400, 300, 0.4);
    const struct {
        const kit::Path* path;
        kit::Rect expected;
    } cases[] = {
        // Hour at nine, minute at six (below the centre, so larger y), second at nine.
        {&parts->hourHand, {g.cx - g.tip - g.reach, g.cy - g.T, g.reach, 2 * g.T}},
        {&parts->minuteHand, {g.cx - g.T / 2, g.cy + g.tip, g.T, g.reach}},
        {&parts->secondHand, {g.cx - g.tip - g.reach, g.cy - g.T / 4, g.reach, g.T / 2}},
    };
    // Each expected box is the origin followed by the size, built from the bar layout used in the
    // pixel tests.
    for (const auto& c : cases) EXPECT_EQ(c.path->boundingBox(), c.expected);

    // Counts subpaths by moveTo, one per mark.
    const auto countMarks = [](const kit::Path& path) {
        int n = 0;
        for (const auto& e : path.elements()) n += e.type == kit::PathElement::Type::moveTo;
        return n;
    };
    // All marks give 60 subpaths, and hours alone give 12.
    EXPECT_EQ(countMarks(parts->marks), 60);
    const auto hours =
        SkellanFace::parts(400, 300, at(9, 30, 45), Movement::digital, 0.4, SkellanFace::Marks::hours);
    EXPECT_EQ(countMarks(hours->marks), 12);
    // The twelve o'clock mark sits above the centre: smaller y on a y-down canvas.
    EXPECT_TRUE(hours->marks.contains({g.cx, g.cy - g.R - g.L / 2}));
    // cy + R − L/2 lies half a mark length inside the ring below the centre, short of where the
    // six o'clock mark begins at R.
    EXPECT_FALSE(hours->marks.contains({g.cx, g.cy + g.R - g.L / 2}));
}
