#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "RendererFixture.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/renderers/DunmereRenderer.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;
using tindrel::testing::kFrame;
using tindrel::testing::utcDate;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kLevel = 1.0 / 255;

using RGB = DunmereRenderer::RGB;
using Shown = tindrel::testing::ShownRunning<tindrel::testing::DrawCounting<DunmereRenderer>>;

// The colour of the view at `radius` from the centre of an 800 x 800 view, at
// a clock angle in degrees clockwise from twelve o'clock.
kit::Color colourAt(const kit::Image& image, double radius, double degrees) {
    const double a = degrees * kPi / 180;
    const double x = 400 + radius * std::sin(a), y = 400 + radius * std::cos(a);
    return image.pixel(int(std::floor(x)), image.height() - 1 - int(std::floor(y)));
}

void expectColour(const kit::Color& actual, const kit::Color& expected, double tolerance,
                  const std::string& label) {
    EXPECT_NEAR(actual.red, expected.red, tolerance) << label;
    EXPECT_NEAR(actual.green, expected.green, tolerance) << label;
    EXPECT_NEAR(actual.blue, expected.blue, tolerance) << label;
}

kit::Color opaque(const RGB& c) {
    return kit::Color::sRGB(c.red / 255.0, c.green / 255.0, c.blue / 255.0);
}

}  // namespace

TEST(DunmereRenderer, Sweeps) {
    const struct {
        const char* name;
        kit::Date date;
        double year, month, day, hour, minute;
    } cases[] = {
        // 1 January at midnight: no year yet, but one unit of every other wedge.
        {"new year", utcDate(2026, 1, 1, 0, 0, 0), 0, 1 / 31.0, 1 / 24.0, 1 / 60.0, 1 / 60.0},
        {"last day of a month", utcDate(2026, 1, 31, 12, 0, 0), (30 + 0.5) / 31 / 12, 1, 13 / 24.0, 1 / 60.0,
         1 / 60.0},
        {"February", utcDate(2026, 2, 14, 0, 0, 0), (1 + 13 / 28.0) / 12, 0.5, 1 / 24.0, 1 / 60.0, 1 / 60.0},
        {"a leap February", utcDate(2028, 2, 14, 0, 0, 0), (1 + 13 / 29.0) / 12, 14 / 29.0, 1 / 24.0,
         1 / 60.0, 1 / 60.0},
        {"hour 23", utcDate(2026, 6, 10, 23, 0, 0), (5 + (9 + 23 / 24.0) / 30) / 12, (9 + 23 / 24.0 + 1) / 30,
         1, 1 / 60.0, 1 / 60.0},
        {"minute 59", utcDate(2026, 6, 10, 10, 59, 0), (5 + (9 + 10 / 24.0 + 59 / 1440.0) / 30) / 12,
         (9 + 10 / 24.0 + 1) / 30, (10 + 59 / 60.0 + 1) / 24, 1, 1 / 60.0},
        {"second 59", utcDate(2026, 6, 10, 10, 20, 59, 500'000'000),
         (5 + (9 + 10 / 24.0 + 20 / 1440.0 + 59 / 86400.0 + 500 / 86'400'000.0) / 30) / 12,
         (9 + 10 / 24.0 + 1) / 30, (10 + 20 / 60.0 + 1) / 24, (20 + 59 / 60.0 + 1) / 60, 1},
        // Whole milliseconds only: 1.5 ms counts as 1.
        {"milliseconds", utcDate(2026, 6, 10, 10, 20, 30, 1'500'000),
         (5 + (9 + 10 / 24.0 + 20 / 1440.0 + 30 / 86400.0 + 1 / 86'400'000.0) / 30) / 12,
         (9 + 10 / 24.0 + 1) / 30, (10 + 20 / 60.0 + 1) / 24, (20 + 30 / 60.0 + 1) / 60,
         (30 + 0.001 + 1) / 60},
        {"start of April", utcDate(2026, 4, 1, 0, 0, 0), 0.25, 1 / 30.0, 1 / 24.0, 1 / 60.0, 1 / 60.0},
    };
    for (const auto& c : cases) {
        const DunmereRenderer::Sweeps s = DunmereRenderer::sweeps(c.date);
        EXPECT_NEAR(s.year, c.year, 1e-9) << c.name;
        EXPECT_NEAR(s.yearPosition, 12 * c.year, 1e-9) << c.name;
        EXPECT_NEAR(s.month, c.month, 1e-9) << c.name;
        EXPECT_NEAR(s.day, c.day, 1e-9) << c.name;
        EXPECT_NEAR(s.hour, c.hour, 1e-9) << c.name;
        EXPECT_NEAR(s.minute, c.minute, 1e-9) << c.name;
    }
    // The last moment of the year stays short of twelve months.
    EXPECT_LT(DunmereRenderer::sweeps(utcDate(2026, 12, 31, 23, 59, 59, 999'000'000)).yearPosition, 12);
}

TEST(DunmereRenderer, SeasonColoursAroundTheWheel) {
    const struct {
        double htmlAngle;
        RGB expected;
    } cases[] = {
        {-kPi / 2, {135, 180, 220}},  // twelve o'clock
        {0, {140, 215, 145}},         // three
        {kPi / 2, {255, 195, 120}},   // six
        {kPi, {245, 140, 95}},        // nine
        // Halfway between twelve and three: 137.5, 197.5 and 182.5 round away from zero.
        {-kPi / 4, {138, 198, 183}},
        {3 * kPi / 4, {250, 168, 108}},         // 167.5 and 107.5 up
        {3 * kPi / 2 - 1e-9, {135, 180, 220}},  // back to the first keyframe
        {7 * kPi / 2, {135, 180, 220}},         // whole turns wrap
        {-5 * kPi / 2, {135, 180, 220}},
        {-kPi, {245, 140, 95}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DunmereRenderer::interpolatedSeasonColor(c.htmlAngle), c.expected) << c.htmlAngle;

    // At the start of April the wedges take the green of three o'clock.
    const DunmereRenderer::Sweeps april = DunmereRenderer::sweeps(utcDate(2026, 4, 1, 0, 0, 0));
    const RGB season = DunmereRenderer::interpolatedSeasonColor(2 * kPi * april.yearPosition / 12 - kPi / 2);
    EXPECT_EQ(season, (RGB{140, 215, 145}));
    EXPECT_EQ(DunmereRenderer::tint(season, 0.15), opaque({157, 221, 162}));
    EXPECT_EQ(DunmereRenderer::tint(season, 0.6), opaque({209, 239, 211}));
    EXPECT_EQ(DunmereRenderer::tint(season, 0), opaque(season));
}

TEST(DunmereRenderer, RingKeys) {
    const struct {
        double radius, scale;
        const char* key;
    } cases[] = {
        {300, 2, "600@2.0"},   {300, 1, "600@1.0"}, {300.3, 1.5, "601@1.5"},
        {300.2, 2, "600@2.0"}, {0.2, 3, "0@3.0"},   {432, 1.25, "864@1.25"},
    };
    for (const auto& c : cases) EXPECT_EQ(DunmereRenderer::ringKey(c.radius, c.scale), c.key);
}

TEST(DunmereRenderer, BakedWheel) {
    const auto wheel = DunmereRenderer::bakeSeasonalRing(50, 2);
    ASSERT_TRUE(wheel);
    ASSERT_EQ(wheel->width(), 200);
    ASSERT_EQ(wheel->height(), 200);
    const double tolerance = 3 * kLevel;
    expectColour(wheel->pixel(104, 8), opaque({135, 180, 220}), tolerance, "twelve");
    expectColour(wheel->pixel(192, 100), opaque({140, 215, 145}), tolerance, "three");
    expectColour(wheel->pixel(100, 192), opaque({255, 195, 120}), tolerance, "six");
    expectColour(wheel->pixel(8, 100), opaque({245, 140, 95}), tolerance, "nine");
    // No seams: every pixel inside the rim is opaque, down to the centre
    // where all 720 slices meet.
    int seams = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (std::hypot(x + 0.5 - 100, y + 0.5 - 100) < 99 && wheel->pixel(x, y).alpha < 1) ++seams;
    EXPECT_EQ(seams, 0);
    EXPECT_EQ(wheel->pixel(0, 0).alpha, 0.0);
    EXPECT_EQ(wheel->pixel(199, 199).alpha, 0.0);

    // Sides in whole points, then in whole pixels.
    const auto odd = DunmereRenderer::bakeSeasonalRing(50.3, 1.5);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->width(), 152);  // ceil(1.5 x ceil(100.6))
    const auto dot = DunmereRenderer::bakeSeasonalRing(0, 2);
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->width(), 2);

    const double inf = std::numeric_limits<double>::infinity(),
                 nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(DunmereRenderer::bakeSeasonalRing(50, 0));
    EXPECT_FALSE(DunmereRenderer::bakeSeasonalRing(50, -1));
    EXPECT_FALSE(DunmereRenderer::bakeSeasonalRing(50, nan));
    EXPECT_FALSE(DunmereRenderer::bakeSeasonalRing(inf, 2));
    // Beyond the largest bitmap there is.
    EXPECT_FALSE(DunmereRenderer::bakeSeasonalRing(20000, 2));
}

// 1 April at noon: the year wedge runs just past three o'clock, the month
// wedge a twentieth of a turn, the day wedge past six.
TEST(DunmereRenderer, DrawsTheWedgesOverTheWheel) {
    const kit::Date date = utcDate(2026, 4, 1, 12, 0, 0);
    Shown shown(date, {800, 800});
    const kit::Image image = shown.picture();
    const DunmereRenderer::Sweeps s = DunmereRenderer::sweeps(date);
    const RGB season = DunmereRenderer::interpolatedSeasonColor(2 * kPi * s.yearPosition / 12 - kPi / 2);
    const kit::Color background = Theme(Theme::day).background().cgColor();
    // R = 800 x 0.8 / 0.95 x 0.5 x 0.95 = 320: month to 256, day to 192, hour to 128, minute to 64.
    expectColour(colourAt(image, 290, 45), opaque(DunmereRenderer::interpolatedSeasonColor(-kPi / 4)),
                 3 * kLevel, "the wheel at half past one");
    expectColour(colourAt(image, 290, 225), background, kLevel, "past the year's sweep");
    expectColour(colourAt(image, 400, 45), background, kLevel, "outside the year wedge");
    expectColour(colourAt(image, 230, 9), DunmereRenderer::tint(season, 0.15), kLevel, "month");
    expectColour(colourAt(image, 230, 180), background, kLevel, "past the month's sweep");
    expectColour(colourAt(image, 150, 180), DunmereRenderer::tint(season, 0.3), kLevel, "day");
    expectColour(colourAt(image, 150, 270), background, kLevel, "past the day's sweep");
    expectColour(colourAt(image, 100, 3), DunmereRenderer::tint(season, 0.45), kLevel, "hour");
    expectColour(colourAt(image, 40, 3), DunmereRenderer::tint(season, 0.6), kLevel, "minute");
    expectColour(colourAt(image, 40, 30), DunmereRenderer::tint(season, 0.3), kLevel,
                 "the day under the minute");
}

TEST(DunmereRenderer, WheelIsBakedOncePerDiameterAndScale) {
    Shown shown(utcDate(2026, 4, 1, 12, 0, 0), {800, 800});
    EXPECT_EQ(shown.renderer->testing().ringBakes, 1);
    EXPECT_EQ(shown.renderer->testing().cachedRingKey, "640@1.0");
    for (int i = 1; i <= 10; ++i) shown.frameAfter(i * kFrame);
    EXPECT_EQ(shown.renderer->testing().ringBakes, 1);

    shown.host->setBackingScaleFactor(2);
    shown.frameAfter(11 * kFrame);
    EXPECT_EQ(shown.renderer->testing().ringBakes, 2);
    EXPECT_EQ(shown.renderer->testing().cachedRingKey, "640@2.0");
    ASSERT_TRUE(shown.renderer->testing().seasonalRing);
    EXPECT_EQ(shown.renderer->testing().seasonalRing->width(), 1280);

    // The short side sets the diameter: a wider view keeps the wheel.
    shown.host->setContentSize({1000, 800});
    shown.frameAfter(12 * kFrame);
    EXPECT_EQ(shown.renderer->testing().ringBakes, 2);
    shown.host->setContentSize({750, 750});
    shown.frameAfter(13 * kFrame);
    EXPECT_EQ(shown.renderer->testing().ringBakes, 3);
    EXPECT_EQ(shown.renderer->testing().cachedRingKey, "600@2.0");
}

// The drawn background takes the new theme at once; only the view's own
// background beneath fades.
TEST(DunmereRenderer, ThemeFlipsTheDrawnBackground) {
    Shown shown(utcDate(2026, 12, 16, 17, 59, 59, 750'000'000), {400, 400});
    EXPECT_NEAR(shown.picture().pixel(1, 1).red, Theme(Theme::day).background().red, kLevel);
    shown.frameAfter(0.25);
    EXPECT_EQ(shown.renderer->currentTheme(), Theme::night);
    EXPECT_NEAR(shown.picture().pixel(1, 1).red, Theme(Theme::night).background().red, kLevel);
    EXPECT_TRUE(
        shown.renderer->layer()->isAnimating(kit::LayerProperty::backgroundColor, shown.clocks.media));
}

TEST(DunmereRenderer, ZeroAndTinyViews) {
    Shown empty(utcDate(2026, 4, 1, 12, 0, 0), {0, 0});
    empty.frameAfter(kFrame);
    EXPECT_EQ(empty.renderer->draws, 0);
    EXPECT_EQ(empty.renderer->testing().ringBakes, 0);
    Shown tiny(utcDate(2026, 4, 1, 12, 0, 0), {1, 1}, 2);
    // Seconds on, so that the minute wedge has moved even in so small a view.
    tiny.frameAfter(5);
    EXPECT_EQ(tiny.renderer->draws, 2);
    EXPECT_EQ(tiny.renderer->testing().ringBakes, 1);
    EXPECT_EQ(tiny.picture().width(), 2);
}

// Each frame redraws only the box of the wedges that moved; across the turn of
// a second, a minute and an hour the picture kept that way is the whole
// picture of the moment, but for a level where Cairo cuts a long edge at the
// border of the redrawn part, and a frame that moves nothing on screen draws
// nothing.
TEST(DunmereRenderer, FramesDrawnWhereTheWedgesMovedMatchWholeFrames) {
    struct Recording : DunmereRenderer {
        using DunmereRenderer::DunmereRenderer;
        void draw(kit::Context& context, const kit::Rect& dirty) override {
            dirties.push_back(dirty);
            DunmereRenderer::draw(context, dirty);
        }
        std::vector<kit::Rect> dirties;
    };
    // Still through second 59, when the minute wedge is a full disc.
    const kit::Date at = utcDate(2026, 12, 16, 10, 59, 59);
    const kit::Size size{300, 240};
    for (const double scale : {1.0, 2.0}) {
        tindrel::testing::ShownRunning<Recording> shown(at, size, scale);
        shown.frameAfter(kFrame);  // the first theme's styling
        shown.renderer->dirties.clear();
        int partial = 0;
        for (int i = 2; i <= 90; ++i) {
            const double t = i * kFrame;
            shown.frameAfter(t);
            for (const kit::Rect& d : shown.renderer->dirties) {
                partial += d.width() * d.height() < size.width * size.height / 2;
                EXPECT_GE(i, 60) << "a still frame drew";
            }
            shown.renderer->dirties.clear();
            if (i % 15 != 0 && i != 61) continue;
            tindrel::testing::ShownRunning<Recording> whole(at, size, scale);
            whole.renderer->setNeedsDisplay();
            whole.frameAfter(t);
            const kit::Image kept = shown.host->snapshot(kit::RenderMode::model());
            const kit::Image fresh = whole.host->snapshot(kit::RenderMode::model());
            ASSERT_EQ(kept.width(), fresh.width());
            const double largest = tindrel::testing::largestChannelDifference(kept, fresh);
            EXPECT_LE(largest, kLevel * 1.01) << "scale " << scale << ", frame " << i;
        }
        EXPECT_EQ(partial, 31) << "scale " << scale;

        // The same moment again changes nothing.
        shown.frameAfter(90 * kFrame);
        EXPECT_TRUE(shown.renderer->dirties.empty()) << "scale " << scale;
    }
}
