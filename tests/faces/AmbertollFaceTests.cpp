#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "FaceFixture.h"
#include "faces/AmbertollFace.h"
#include "faces/BundledFonts.h"
#include "kit/graphics/BitmapContext.h"

using namespace tindrel;

namespace {

constexpr double kPi = std::numbers::pi;
// Seconds per degree of sweep: the second direction gains 6 - 1/120 degrees a
// second on the direction opposite the hour.
constexpr double kSweepRate = 6 - 1.0 / 120;

kit::Font shippedFont() {
    BundledFonts::registerAll();
    return *kit::Font::named(BundledFonts::PostScriptName::instrumentCond75Bold, 112);
}

// The moment of the day (after midnight) at which the sweep reaches `sweep`
// for the `turn`-th time.
double whenSweepIs(double sweep, int turn) {
    return (360.0 * turn + sweep + 180) / kSweepRate;
}

double distance(kit::Point a, kit::Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

double turnDifference(double a, double b) {
    const double d = std::remainder(a - b, 2 * kPi);
    return std::fabs(d);
}

}  // namespace

TEST(AmbertollFace, ShippedLayoutRunsFromThePeriod) {
    const std::vector<AmbertollFace::Glyph>& glyphs = AmbertollFace::glyphs();
    ASSERT_EQ(glyphs.size(), 10u) << "nine letters and the period; spaces make no glyph";
    const kit::Font font = shippedFont();
    const std::u32string letters = U"AMBERTOLL";
    double previousTau = 0;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const AmbertollFace::Glyph& g = glyphs[i];
        ASSERT_TRUE(g.path) << i;
        EXPECT_FALSE(g.isPeriod);
        EXPECT_GT(g.tau, previousTau) << "letters follow the period clockwise in text order";
        EXPECT_LT(g.tau, 360);
        EXPECT_DOUBLE_EQ(g.order, 360 - g.tau);
        previousTau = g.tau;

        // Flipped for the y-down frame: capitals stand on a baseline 40.32
        // below the ring line and rise one cap height above it, centred on
        // their own advance.
        const kit::Rect box = g.path->pathBoundingBox();
        const double advance = font.advance(font.glyph(letters[i]));
        EXPECT_NEAR(box.maxY(), 40.32, 1.5) << i;
        EXPECT_NEAR(box.minY(), 40.32 - font.capHeight(), 1.5) << i;
        EXPECT_GE(box.minX(), -advance / 2 - 1) << i;
        EXPECT_LE(box.maxX(), advance / 2 + 1) << i;
    }
    const AmbertollFace::Glyph& period = glyphs.back();
    EXPECT_TRUE(period.isPeriod);
    EXPECT_FALSE(period.path);
    EXPECT_EQ(period.tau, 0);
    EXPECT_EQ(period.order, 360);
}

// Every advance is widened by the same amount to fill the circle, so text of
// one repeated letter spaces evenly whatever the font; without a period the
// angles count from 0, and characters the font lacks take no room.
TEST(AmbertollFace, LayoutOfOtherTexts) {
    const kit::Font font = shippedFont();
    const struct {
        std::u32string text;
        std::vector<double> taus;
    } cases[] = {
        {U"AAAA", {45, 135, 225, 315}},
        {U"MMM", {60, 180, 300}},
        {U"AA\U0010FFFDAA", {45, 135, 225, 315}},
        {U".", {0}},
        {U"", {}},
    };
    for (const auto& c : cases) {
        const auto glyphs = AmbertollFace::buildLayout(c.text, font);
        ASSERT_EQ(glyphs.size(), c.taus.size());
        for (std::size_t i = 0; i < glyphs.size(); ++i) EXPECT_NEAR(glyphs[i].tau, c.taus[i], 1e-9) << i;
    }
    // Two entries whose widened advances fill the circle sit half a turn apart.
    const auto pair = AmbertollFace::buildLayout(U"AL", font);
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_NEAR(pair[1].tau - pair[0].tau, 180, 1e-9);
}

TEST(AmbertollFace, SweepAndRevolution) {
    const double firstMeeting = 180 / kSweepRate;  // about 30.04 s
    const struct {
        double t;
        double sweep;
        bool odd;
    } cases[] = {
        {0, 180, true},
        {firstMeeting - 0.01, 360 - 0.01 * kSweepRate, true},
        {firstMeeting + 0.01, 0.01 * kSweepRate, false},
        // Midnight runs on: the last moment of the day matches the first.
        {86400 - 1e-6, 180, true},
    };
    for (const auto& c : cases) {
        const AmbertollFace::Dial d = AmbertollFace::dial(c.t);
        EXPECT_NEAR(d.sweep, c.sweep, 1e-4) << c.t;
        EXPECT_EQ(d.isOddRevolution(), c.odd) << c.t;
    }
    EXPECT_EQ(AmbertollFace::dial(0).revolution, -1);
    EXPECT_EQ(AmbertollFace::dial(firstMeeting + 0.01).revolution, 0);
    const AmbertollFace::Dial midnight = AmbertollFace::dial(0);
    EXPECT_DOUBLE_EQ(midnight.hour, -90);
    EXPECT_DOUBLE_EQ(midnight.second, -90);
    EXPECT_DOUBLE_EQ(AmbertollFace::dial(3 * 3600 + 15).hour, 0.125);
    EXPECT_DOUBLE_EQ(AmbertollFace::dial(3 * 3600 + 15).second, 0);
}

// The sweep reaches a glyph's order exactly when the glyph passes the point
// where the rings meet, the canvas centre, on both rings at once; that is where
// its fill changes ring.
TEST(AmbertollFace, EachGlyphChangesRingAtTheMeetingPoint) {
    for (const AmbertollFace::Glyph& g : AmbertollFace::glyphs()) {
        if (!g.path) continue;
        for (int turn : {40, 41, 700}) {
            const double t = whenSweepIs(g.order, turn);
            const AmbertollFace::Dial d = AmbertollFace::dial(t);
            const AmbertollFace::Pose a = AmbertollFace::poseOnRingA(d, g.tau);
            const AmbertollFace::Pose b = AmbertollFace::poseOnRingB(d, g.tau);
            EXPECT_NEAR(std::hypot(a.x, a.y), 0, 1e-6) << g.tau;
            EXPECT_NEAR(std::hypot(b.x, b.y), 0, 1e-6) << g.tau;

            const bool before = AmbertollFace::fillsOnRingA(AmbertollFace::dial(t - 0.05), g.order);
            const bool after = AmbertollFace::fillsOnRingA(AmbertollFace::dial(t + 0.05), g.order);
            EXPECT_NE(before, after) << g.tau << " turn " << turn;
            // In an even revolution the fill moves from ring B to ring A.
            EXPECT_EQ(after, turn % 2 == 0) << g.tau << " turn " << turn;
        }
    }
}

TEST(AmbertollFace, RingsBulgeOnlyNearTheMeetingPoint) {
    // A fixture moment with the hour and seconds off the axes.
    const AmbertollFace::Dial dial = AmbertollFace::dial(10 * 3600 + 8 * 60 + 37.25);
    const kit::Point centreA = AmbertollFace::ringCentreA(dial);
    const kit::Point centreB = AmbertollFace::ringCentreB(dial);
    EXPECT_NEAR(distance(centreA, {0, 0}), 230, 1e-9);
    EXPECT_NEAR(distance(centreB, {0, 0}), 212, 1e-9);

    const auto radians = [](double degrees) { return degrees * kPi / 180; };
    // d: degrees from the point of each ring that faces the canvas centre.
    const struct {
        double d;
        double radiusA;
        double radiusB;
    } cases[] = {
        {0, 230, 212},
        {60, 197.32 + 32.68 * 0.5, 208.82 + 3.18 * 0.5},
        {-60, 197.32 + 32.68 * 0.5, 208.82 + 3.18 * 0.5},
        {120, 197.32, 208.82},
        {-120, 197.32, 208.82},
        {170, 197.32, 208.82},
        {-200, 197.32, 208.82},
    };
    for (const auto& c : cases) {
        const double alpha = dial.hour + 180 + c.d;
        const AmbertollFace::Pose a = AmbertollFace::poseOnRingA(dial, alpha - dial.second);
        EXPECT_NEAR(distance({a.x, a.y}, centreA), c.radiusA, 1e-9) << c.d;

        const double beta = dial.hour + c.d;
        const AmbertollFace::Pose b =
            AmbertollFace::poseOnRingB(dial, 2 * dial.hour + 180 - dial.second - beta);
        EXPECT_NEAR(distance({b.x, b.y}, centreB), c.radiusB, 1e-9) << c.d;

        // On the plain circle and at the meeting point the letters follow the
        // tangent: clockwise on ring A, turned half round on ring B.
        if (std::fabs(c.d) >= 120 || c.d == 0) {
            EXPECT_LT(turnDifference(a.angle, radians(alpha + 90)), 1e-9) << c.d;
            EXPECT_LT(turnDifference(b.angle, radians(beta + 270)), 1e-9) << c.d;
        }
    }
}

TEST(AmbertollFace, PeriodRadius) {
    const struct {
        double sweep;
        double expected;  // share of the way from rest to meet
    } cases[] = {
        {0, 1}, {360, 1}, {-5, 1}, {11.5, 0.5}, {23, 0}, {100, 0}, {327, 0}, {343.5, 0.5}, {400, 1},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(AmbertollFace::periodRadius(c.sweep, 187, 210), 187 + 23 * c.expected, 1e-12) << c.sweep;
    }
}

TEST(AmbertollFace, PeriodDotsMeetTwentyUnitsTowardTheHour) {
    const AmbertollFace::Dial meeting = AmbertollFace::dial(whenSweepIs(0, 300));
    const double h = meeting.hour * kPi / 180;
    const kit::Point expected{20 * std::cos(h), 20 * std::sin(h)};
    EXPECT_NEAR(distance(AmbertollFace::periodDotA(meeting), expected), 0, 1e-6);
    EXPECT_NEAR(distance(AmbertollFace::periodDotB(meeting), expected), 0, 1e-6);

    const AmbertollFace::Dial resting = AmbertollFace::dial(whenSweepIs(100, 300));
    EXPECT_NEAR(distance(AmbertollFace::periodDotA(resting), AmbertollFace::ringCentreA(resting)), 187, 1e-9);
    EXPECT_NEAR(distance(AmbertollFace::periodDotB(resting), AmbertollFace::ringCentreB(resting)), 214, 1e-9);
}

TEST(AmbertollFace, UnitFollowsSizing) {
    const struct {
        kit::Size size;
        FaceContext::Sizing sizing;
        double expected;
    } cases[] = {
        {{1000, 800}, FaceContext::Sizing::fixedPoints, 640.0 / 940},
        {{800, 1000}, FaceContext::Sizing::proportional, 720.0 / 940},
        {{0, 0}, FaceContext::Sizing::fixedPoints, 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(AmbertollFace::unit(c.size, c.sizing), c.expected, 1e-12);
}

TEST(AmbertollFace, DrawsTheCentreMarksAcrossTheHourAxis) {
    // Midnight: the hour points up; the stroked circle sits above the centre,
    // the filled disc below it (device rows count from the top).
    const kit::Size size{1000, 800};
    kit::BitmapContext bitmap(size, 1.0);
    AmbertollFace face;
    const kit::Date midnight = kit::Calendar::inTimeZone("UTC")->date({2025, 6, 14, 0, 0, 0, 0});
    face.draw(bitmap, size, 1.0, midnight,
              FaceContext(Theme::day, false, FaceContext::Sizing::fixedPoints, 0, std::nullopt));
    const double u = 640.0 / 940;
    const kit::Color ink = Theme(Theme::day).foreground().cgColor();
    const kit::Color background = Theme(Theme::day).background().cgColor();
    const auto at = [&](double x, double yUp) {
        return bitmap.pixel(int(x), bitmap.pixelHeight() - 1 - int(yUp));
    };
    EXPECT_EQ(at(500, 400 - 210.4 * u), ink);
    EXPECT_EQ(at(500, 400 + 213.5 * u), background);
    EXPECT_EQ(at(500 + 30 * u, 400 + 213.5 * u), ink) << "the circle's stroke";
    EXPECT_EQ(at(2, 2), background);
}

TEST(AmbertollFace, ZeroSizedCanvasDrawsNothing) {
    kit::BitmapContext bitmap({10, 10}, 1.0);
    AmbertollFace face;
    face.draw(bitmap, {0, 0}, 1.0, kit::Date{0},
              FaceContext(Theme::night, false, FaceContext::Sizing::proportional, 0, std::nullopt));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(bitmap.pixel(x, y).alpha, 0);
}

namespace {

struct Difference {
    int largest = 0;  // 8-bit levels, any channel
    int pixels = 0;   // pixels more than a few levels apart
    int ink = 0;      // pixels of the first picture that are not background
};

Difference differenceOf(const kit::Image& a, const kit::Image& b) {
    constexpr int kFewLevels = 4;
    const kit::Color background = a.pixel(0, 0);
    Difference result;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const kit::Color p = a.pixel(x, y), q = b.pixel(x, y);
            int largest = 0;
            for (const double d : {p.red - q.red, p.green - q.green, p.blue - q.blue, p.alpha - q.alpha})
                largest = std::max(largest, static_cast<int>(std::lround(std::fabs(d) * 255)));
            result.largest = std::max(result.largest, largest);
            result.pixels += largest > kFewLevels;
            result.ink += !(p == background);
        }
    return result;
}

}  // namespace

// A filled letter drawn as one fill of its grown outline covers what its
// outline, fill and thin stroke cover together: it differs from them only
// along edges, where three antialiased layers darken a pixel a little more
// than the one exact shape does.
TEST(AmbertollFace, AFilledLetterTracedOnceLooksAsItsStrokesAndFill) {
    BundledFonts::registerAll();
    const FaceContext context(Theme::night, Theme::day, 0.3, false, FaceContext::Sizing::fixedPoints, 0,
                              std::nullopt);
    const struct {
        kit::Size size;
        double scale;
        int largest;  // levels
    } cases[] = {
        {{400, 300}, 1, 0},  // a quarter of a pixel a unit: drawn as described
        {{1920, 1080}, 1, 12},
        {{1920, 1080}, 2, 12},
    };
    for (const auto& c : cases)
        for (const double t : {0.0, 30.0, 4321.5, 40000.25}) {
            const kit::Date date = kit::Date::fromMilliseconds(1'797'000'000'000.0 + t * 1000);
            AmbertollFace lean, full;
            full.fillsLettersOnce = false;
            kit::BitmapContext a(c.size, c.scale), b(c.size, c.scale);
            lean.draw(a, c.size, c.scale, date, context);
            full.draw(b, c.size, c.scale, date, context);
            const Difference d = differenceOf(b.makeImage(), a.makeImage());
            EXPECT_LE(d.largest, c.largest) << c.size.width << " at " << c.scale << ", " << t;
            // Edges only: a letter lost or doubled would be most of its ink.
            EXPECT_LT(d.pixels, d.ink / 20)
                << c.size.width << " at " << c.scale << ", " << t << ": " << d.pixels << " of " << d.ink;
        }
}

TEST(AmbertollFace, InkBoundsAndPartsHoldEverythingButTheBackground) {
    BundledFonts::registerAll();
    const FaceContext context(Theme::day, Theme::day, 1, false, FaceContext::Sizing::fixedPoints, 0,
                              std::nullopt);
    const kit::Size size{500, 400};
    const kit::Color background = Theme(Theme::day).background().cgColor();
    for (const double t : {0.0, 12.5, 3600.0 * 7 + 59.9}) {
        const kit::Date date = kit::Date::fromMilliseconds(1'797'000'000'000.0 + t * 1000);
        kit::BitmapContext bitmap(size, 1);
        AmbertollFace().draw(bitmap, size, 1, date, context);
        const kit::Rect ink = AmbertollFace::inkBounds(size, context.sizing, date);
        ASSERT_FALSE(ink.isNull());
        const std::vector<kit::Rect> parts = AmbertollFace::inkParts(size, context.sizing, date);
        int outside = 0, outsideParts = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 500; ++x) {
                // Pixels entirely outside the bounds (y up), or outside every
                // part, must show the background.
                const kit::Rect pixel(x, 399 - y, 1, 1);
                const bool inked = !(bitmap.pixel(x, y) == background);
                if (!pixel.intersects(ink)) outside += inked;
                if (std::none_of(parts.begin(), parts.end(),
                                 [&](const kit::Rect& p) { return pixel.intersects(p); }))
                    outsideParts += inked;
            }
        EXPECT_EQ(outside, 0) << t;
        EXPECT_EQ(outsideParts, 0) << t;
        EXPECT_LT(ink.width() * ink.height(), 500.0 * 400 * 0.8) << "well inside the canvas at " << t;
    }
}
