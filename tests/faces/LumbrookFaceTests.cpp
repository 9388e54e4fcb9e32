#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "FaceFixture.h"
#include "faces/LumbrookFace.h"
#include "kit/graphics/BitmapContext.h"
#include "kit/text/Font.h"

using namespace tindrel;
using tindrel::testing::dimmed;
using tindrel::testing::settled;

namespace {

constexpr double kPi = std::numbers::pi;

// The fixture moments fall on 14 June 2025.
kit::Date at(int hour, int minute, int second, int nanosecond = 0) {
    return tindrel::testing::utcDate(2025, 6, 14, hour, minute, second, nanosecond);
}

// The cosine the face tests a numeral's place with: label i of a ring turned by `degrees`.
double placeOf(const LumbrookFace::Ring& ring, int i, double degrees) {
    const double count = double(ring.labels.size());
    return std::cos(i * 2 * kPi / count + degrees * kPi / 180);
}

kit::Image drawn(LumbrookFace& face, kit::Size size, kit::Date date, const FaceContext& context,
                 kit::Size canvas = {}) {
    kit::BitmapContext bitmap(canvas.width > 0 ? canvas : size, 1);
    face.draw(bitmap, size, 1, date, context);
    return bitmap.makeImage();
}

// How far toward `ink` from `background` the strongest pixel of a square
// around (cx, cy) (top-down pixels) goes.
double strongest(const kit::Image& image, int cx, int cy, int half, double background, double ink) {
    double result = 0;
    for (int y = cy - half; y <= cy + half; ++y)
        for (int x = cx - half; x <= cx + half; ++x)
            result = std::max(result, (image.pixel(x, y).red - background) / (ink - background));
    return result;
}

}  // namespace

TEST(LumbrookFace, RingsCarryTheirNumeralsClockwiseFromTheTop) {
    const struct {
        const LumbrookFace::Ring& ring;
        std::size_t count;
        const char *first, *second, *last;
        double radius, size, bold;
    } cases[] = {
        {LumbrookFace::hourRing(), 12, "12", "1", "11", 1.0, 0.04, 15},
        {LumbrookFace::minuteRing(), 60, "0", "1", "59", 0.8, 0.018, 3},
        {LumbrookFace::secondRing(), 60, "0", "1", "59", 0.64, 0.016, 3},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.ring.labels.size(), c.count);
        EXPECT_EQ(c.ring.labels[0], c.first);
        EXPECT_EQ(c.ring.labels[1], c.second);
        EXPECT_EQ(c.ring.labels.back(), c.last);
        EXPECT_EQ(c.ring.radius, c.radius);
        EXPECT_EQ(c.ring.size, c.size);
        EXPECT_EQ(c.ring.boldWithin, c.bold);
    }
}

TEST(LumbrookFace, FontSizesAreHeldToHalfANumeralsArc) {
    const struct {
        double dial, hour, minute, second;
    } cases[] = {
        // At 640 the second ring's arc is the smaller bound.
        {640, 25.6, 11.52, 640 * 0.46 * 0.64 * 2 * kPi / 60 * 0.5},
        {100, 4, 1.8, 100 * 0.46 * 0.64 * 2 * kPi / 60 * 0.5},
        {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(LumbrookFace::fontSize(LumbrookFace::hourRing(), c.dial), c.hour, 1e-12) << c.dial;
        EXPECT_NEAR(LumbrookFace::fontSize(LumbrookFace::minuteRing(), c.dial), c.minute, 1e-12) << c.dial;
        EXPECT_NEAR(LumbrookFace::fontSize(LumbrookFace::secondRing(), c.dial), c.second, 1e-12) << c.dial;
    }
}

TEST(LumbrookFace, RingsSettleAfterEachNewMinuteAndHour) {
    const double minuteLagAtOneSecond = std::pow(0.92, 60) * 0.92;
    const struct {
        kit::Date date;
        double hour, minute, second;
    } cases[] = {
        // Just after the hour both rings are still 0.92 of a step behind.
        {at(10, 0, 0), (10 - 0.92) * -30, 5.52, 0},
        {at(10, 0, 1), (10 - minuteLagAtOneSecond) * -30, minuteLagAtOneSecond * 6, -6},
        // 6 x 0.92^(1.28 x 60) is below a hundredth of a degree: the minute rests.
        {at(10, 0, 1, 270'000'000), (10 - std::pow(0.92, 76.2) * 0.92) * -30, std::pow(0.92, 76.2) * 0.92 * 6,
         -7.62},
        {at(10, 0, 1, 280'000'000), (10 - std::pow(0.92, 76.8) * 0.92) * -30, 0, -7.68},
        // The hour ring from about 1.6 s into the hour.
        {at(10, 0, 1, 600'000'000), (10 - std::pow(0.92, 96) * 0.92) * -30, 0, -9.6},
        {at(10, 0, 1, 610'000'000), -300, 0, -9.66},
        {at(16, 20, 30, 500'000'000), -120, -120, -183},
        {at(23, 59, 59, 999'000'000), -330, -354, -359.994},
        {at(0, 0, 0), 0.92 * 30, 5.52, 0},
    };
    for (const auto& c : cases) {
        // Dates carry nanoseconds to about a tenth of a microsecond.
        const LumbrookFace::Rotations r = LumbrookFace::rotations(c.date, false);
        EXPECT_NEAR(r.hour, c.hour, 1e-6);
        EXPECT_NEAR(r.minute, c.minute, 1e-6);
        ASSERT_TRUE(r.second);
        EXPECT_NEAR(*r.second, c.second, 1e-6);
    }
    EXPECT_NEAR(LumbrookFace::rotations(at(10, 0, 1), false).minute, 0.037, 0.001);

    // Settled, as with luminance reduced: exactly on hour and minute, no seconds.
    const LumbrookFace::Rotations settled = LumbrookFace::rotations(at(10, 0, 0, 200'000'000), true);
    EXPECT_EQ(settled.hour, -300);
    EXPECT_EQ(settled.minute, 0);
    EXPECT_FALSE(settled.second);
}

TEST(LumbrookFace, NumeralsFadeAndTurnBoldByTheirPlace) {
    EXPECT_DOUBLE_EQ(LumbrookFace::labelOpacity(1), 1);
    EXPECT_DOUBLE_EQ(LumbrookFace::labelOpacity(0), 0.6);
    EXPECT_DOUBLE_EQ(LumbrookFace::labelOpacity(-1), 0.2);

    const auto& hours = LumbrookFace::hourRing();
    const auto& minutes = LumbrookFace::minuteRing();
    const auto& seconds = LumbrookFace::secondRing();
    EXPECT_TRUE(LumbrookFace::isBold(hours, std::cos(14 * kPi / 180)));
    EXPECT_FALSE(LumbrookFace::isBold(hours, std::cos(16 * kPi / 180)));
    EXPECT_FALSE(LumbrookFace::isBold(minutes, std::cos(4 * kPi / 180)));
    EXPECT_TRUE(LumbrookFace::isBold(minutes, std::cos(2.9 * kPi / 180)));
    // Out-of-range cosines count as the top or the bottom.
    EXPECT_TRUE(LumbrookFace::isBold(minutes, 1 + 1e-12));
    EXPECT_FALSE(LumbrookFace::isBold(minutes, -1 - 1e-12));

    // 16:20:30.5: "30" and "31" are both 3 degrees from the top, and neither is bold.
    const double half = *LumbrookFace::rotations(at(16, 20, 30, 500'000'000), false).second;
    EXPECT_FALSE(LumbrookFace::isBold(seconds, placeOf(seconds, 30, half)));
    EXPECT_FALSE(LumbrookFace::isBold(seconds, placeOf(seconds, 31, half)));
    // 16:20:30.2: "30" is 1.2 degrees from the top.
    const double early = *LumbrookFace::rotations(at(16, 20, 30, 200'000'000), false).second;
    EXPECT_TRUE(LumbrookFace::isBold(seconds, placeOf(seconds, 30, early)));
    EXPECT_FALSE(LumbrookFace::isBold(seconds, placeOf(seconds, 31, early)));
}

TEST(LumbrookFace, DrawsTheRingsInTheGreysOfTheTheme) {
    const struct {
        const char* name;
        FaceContext context;
        Theme::Color background, ink;
    } cases[] = {
        {"day", settled(Theme::day), Theme(Theme::day).background(), Theme(Theme::day).foreground()},
        {"night", settled(Theme::night), Theme(Theme::night).background(), Theme(Theme::night).foreground()},
        {"fading",
         FaceContext(Theme::day, Theme::night, 0.5, false, FaceContext::Sizing::proportional, 0, {}),
         {125.5 / 255, 125.5 / 255, 125.5 / 255},
         {(26 / 255.0 + 1) / 2, (26 / 255.0 + 1) / 2, (26 / 255.0 + 1) / 2}},
    };
    for (const auto& c : cases) {
        LumbrookFace face;
        // 800 x 800: dial 695.7, hour radius 320. At 10:08:42.500 "10" is at
        // the top of the hour ring, "4" at its bottom.
        const kit::Image image = drawn(face, {800, 800}, at(10, 8, 42, 500'000'000), c.context);
        EXPECT_NEAR(image.pixel(2, 2).red, c.background.red, 1.5 / 255) << c.name;
        EXPECT_NEAR(image.pixel(798, 798).red, c.background.red, 1.5 / 255) << c.name;
        EXPECT_GT(strongest(image, 400, 400 - 320, 12, c.background.red, c.ink.red), 0.9) << c.name;
        // Within a grey level of the fifth, relative to the span between the greys.
        EXPECT_NEAR(strongest(image, 400, 400 + 320, 12, c.background.red, c.ink.red), 0.2,
                    1.5 / 255 / std::fabs(c.ink.red - c.background.red) + 0.01)
            << c.name;
        // The centre is empty.
        EXPECT_LT(strongest(image, 400, 400, 60, c.background.red, c.ink.red), 0.01) << c.name;
    }
}

TEST(LumbrookFace, WithLuminanceReducedTheSecondRingIsNotDrawn) {
    // 1000 x 1000: ring radii 400, 320 and 256; at 10:08:00.1 "10", "8" and
    // "0" are at the tops.
    const kit::Date date = at(10, 8, 0, 100'000'000);
    LumbrookFace face;
    const double background = Theme(Theme::day).background().red, ink = Theme(Theme::day).foreground().red;
    const kit::Image full = drawn(face, {1000, 1000}, date, settled(Theme::day));
    const kit::Image reduced = drawn(face, {1000, 1000}, date, dimmed(Theme::day));
    EXPECT_GT(strongest(full, 500, 500 - 256, 6, background, ink), 0.9);
    EXPECT_LT(strongest(reduced, 500, 500 - 256, 6, background, ink), 0.01);
    EXPECT_LT(strongest(reduced, 500 - 256, 500, 6, background, ink), 0.01);
    // The hour and minute rings stay.
    EXPECT_GT(strongest(reduced, 500, 500 - 400, 10, background, ink), 0.9);
    EXPECT_GT(strongest(reduced, 500, 500 - 320, 6, background, ink), 0.9);
}

// The glyph caches follow the canvas: a face drawn at one size and then
// another draws what a new face draws at the second.
TEST(LumbrookFace, NewSizeRebuildsTheNumerals) {
    const kit::Date date = at(10, 8, 42, 500'000'000);
    LumbrookFace used;
    (void)drawn(used, {400, 400}, date, settled(Theme::day));
    const kit::Image again = drawn(used, {200, 300}, date, settled(Theme::day));
    LumbrookFace fresh;
    const kit::Image expected = drawn(fresh, {200, 300}, date, settled(Theme::day));
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 200; ++x) ASSERT_EQ(again.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
}

// Where the dependencies installed Nimbus Sans and no other Helvetica-metric
// face comes before it, the numerals are set in it rather than the default sans.
TEST(LumbrookFace, NumeralsAreSetInNimbusSansWhereThatIsTheHelveticaInstalled) {
    if (!kit::Font::named("Nimbus Sans", 12)) GTEST_SKIP() << "Nimbus Sans is not installed";
    for (const char* family : {"Helvetica", "TeX Gyre Heros"}) {
        if (kit::Font::named(family, 12)) GTEST_SKIP() << family << " may come first";
    }
    EXPECT_EQ(kit::Font::lenient(std::string(LumbrookFace::regularFontName), 20).postScriptName(),
              "NimbusSans-Regular");
    EXPECT_EQ(kit::Font::lenient(std::string(LumbrookFace::boldFontName), 20).postScriptName(),
              "NimbusSans-Bold");
}

TEST(LumbrookFace, DegenerateCanvasesDrawTheBackgroundAtMost) {
    const kit::Size sizes[] = {
        {0, 0}, {0, 100}, {100, 0}, {1, 1}, {3, 3}, {NAN, 100}, {INFINITY, INFINITY}, {-50, 80}, {1e7, 1e7}};
    const kit::Color background = Theme(Theme::day).background().cgColor();
    for (const kit::Size size : sizes) {
        LumbrookFace face;
        const kit::Image image = drawn(face, size, at(10, 8, 42), settled(Theme::day), {64, 64});
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const kit::Color p = image.pixel(x, y);
                const bool untouched = p.alpha == 0;
                const bool plainBackground = std::fabs(p.red - background.red) < 2.0 / 255 && p.alpha == 1;
                ASSERT_TRUE(untouched || plainBackground)
                    << size.width << "x" << size.height << " at " << x << "," << y;
            }
    }
}
