/*
 * Tests the Brimsey renderer, which moves three dots around concentric tracks with a central disc,
 * shown through the fixture at fixed times. The tests check layout against the view's short side,
 * the order of the seven sublayers, dot bearings for given times, smooth per-frame motion of the
 * second dot, theme colours in layers and pixels, and a half-second animated fade when the theme
 * flips. The helpers turn layer positions into a bearing and a distance from the dial centre, and
 * compare colours channel by channel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "RendererFixture.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/renderers/BrimseyRenderer.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;

namespace {

constexpr double kPi = std::numbers::pi;

using Shown = tindrel::testing::Shown<BrimseyRenderer>;

// A dot's bearing from the dial centre, in degrees clockwise from twelve o'clock.
double bearing(kit::Point p, kit::Point centre) {
    // atan2 takes x first, so 0° points along +y toward twelve and a dot to the right gives 90°;
    // layer y grows upward, as the minute dot sits at center.y + radius at the hour.
    const double degrees = std::atan2(p.x - centre.x, p.y - centre.y) * 180 / kPi;
    // Adding 360 before fmod maps atan2's negative half into 0 to 360.
    return std::fmod(degrees + 360, 360);
}

double distance(kit::Point a, kit::Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Red, green and blue must each lie within 1.5 levels by default; alpha is not compared.
bool near(const kit::Color& a, const kit::Color& b, double tolerance = 1.5 / 255) {
    return std::fabs(a.red - b.red) < tolerance && std::fabs(a.green - b.green) < tolerance &&
           std::fabs(a.blue - b.blue) < tolerance;
}

}  // namespace

// For 1000×800 the hour track radius is 0.4 × 800 = 320, the minute 0.66 of that (211.2) and the
// second 0.33 (105.6); 400×400 scales the same figures by half.
TEST(BrimseyRenderer, LayoutCentresTracksAndDiscsOnTheFootprint) {
    const struct {
        kit::Size size;
        double hour, minute, second;
    } cases[] = {
        // The hour track spans 0.8 of the short side.
        {{1000, 800}, 320, 211.2, 105.6},
        {{400, 400}, 160, 105.6, 52.8},
    };
    for (const auto& c : cases) {
        Shown shown(FixedClocks::utc(12, 0, 0), c.size);
        const BrimseyRenderer& r = *shown.renderer;
        const std::string label = std::to_string(c.size.width) + "x" + std::to_string(c.size.height);
        // The footprint is the hour track's 0.8-of-the-short-side diameter divided by 0.92: for
        // 1000×800, 640 / 0.92 ≈ 695.65 points square, centred in the view, with center at its
        // middle in its own coordinates.
        const double fp = std::min(c.size.width, c.size.height) * 0.8 / 0.92;
        const kit::Rect frame = r.testing().clockLayer.frame();
        EXPECT_NEAR(frame.width(), fp, 1e-9) << label;
        EXPECT_NEAR(frame.height(), fp, 1e-9) << label;
        EXPECT_NEAR(frame.midX(), c.size.width / 2, 1e-9) << label;
        EXPECT_NEAR(frame.midY(), c.size.height / 2, 1e-9) << label;
        EXPECT_EQ(r.testing().center, (kit::Point{fp / 2, fp / 2})) << label;
        EXPECT_NEAR(r.testing().hourRadius, c.hour, 1e-9) << label;
        EXPECT_NEAR(r.testing().minuteRadius, c.minute, 1e-9) << label;
        EXPECT_NEAR(r.testing().secondRadius, c.second, 1e-9) << label;

        const struct {
            const kit::ShapeLayer& track;
            double radius;
        } tracks[] = {{r.testing().hourTrack, c.hour},
                      {r.testing().minuteTrack, c.minute},
                      {r.testing().secondTrack, c.second}};
        for (const auto& t : tracks) {
            // Each track's path box is centred on the dial and two radii wide; path bounds get a
            // looser tolerance than positions.
            const kit::Rect box = t.track.path().pathBoundingBox();
            EXPECT_NEAR(box.midX(), fp / 2, 1e-9) << label;
            EXPECT_NEAR(box.midY(), fp / 2, 1e-9) << label;
            EXPECT_NEAR(box.width(), 2 * t.radius, 1e-6) << label;
            // Tracks are one-point outlines with no fill.
            EXPECT_EQ(t.track.lineWidth(), 1) << label;
            EXPECT_FALSE(t.track.fillColor()) << label;
        }

        const struct {
            const kit::Layer& disc;
            double diameter;
        } discs[] = {{r.testing().secondDot, 8},
                     {r.testing().minuteDot, 10},
                     {r.testing().hourDot, 12},
                     {r.testing().centerSun, 16}};
        // Each disc is a square layer with a corner radius of half its side, making a circle: 8,
        // 10 and 12 points for the second, minute and hour dots, 16 for the sun.
        for (const auto& d : discs) {
            EXPECT_EQ(d.disc.bounds().size, (kit::Size{d.diameter, d.diameter})) << label;
            EXPECT_EQ(d.disc.cornerRadius(), d.diameter / 2) << label;
        }
        EXPECT_EQ(r.testing().centerSun.position(), r.testing().center) << label;
    }
}

// A zero-sized view leaves radii, frame and dot positions at zero, and the snapshot is empty.
TEST(BrimseyRenderer, ZeroSizedViewHasNothingToPlace) {
    Shown shown(FixedClocks::utc(3, 0, 0), {0, 0});
    shown.frameAfter(1.0 / 60);
    EXPECT_EQ(shown.renderer->testing().hourRadius, 0);
    EXPECT_EQ(shown.renderer->testing().clockLayer.frame().size, (kit::Size{0, 0}));
    EXPECT_EQ(shown.renderer->testing().hourDot.position(), (kit::Point{0, 0}));
    EXPECT_EQ(shown.host->snapshot(kit::RenderMode::model()).width(), 0);
}

// A host fires the first tick of a frame before it lays the view out, and a
// resize lays out between two ticks: the dots are on their tracks at once.
TEST(BrimseyRenderer, LayoutPlacesTheDotsOfTheLastTick) {
    // At 3:00 the hour dot lies exactly hourRadius to the right of the centre.
    Shown shown(FixedClocks::utc(3, 0, 0), {400, 400});
    const BrimseyRenderer& r = *shown.renderer;
    EXPECT_NEAR(r.testing().hourDot.position().x, r.testing().center.x + r.testing().hourRadius, 1e-9);
    EXPECT_NEAR(r.testing().hourDot.position().y, r.testing().center.y, 1e-9);
    // Laying out again after the resize, with no new tick, must move the dots straight onto the
    // new radii: the hour dot 320 to the right and the minute dot, at the hour, 211.2 up.
    shown.host->setContentSize({1000, 800});
    shown.renderer->layoutIfNeeded();
    EXPECT_NEAR(r.testing().hourDot.position().x, r.testing().center.x + 320, 1e-9);
    EXPECT_NEAR(r.testing().minuteDot.position().y, r.testing().center.y + 211.2, 1e-9);
}

TEST(BrimseyRenderer, DotsStackAboveTheTracksWithTheSunOnTop) {
    Shown shown(FixedClocks::utc(12, 0, 0), {400, 400});
    const BrimseyRenderer& r = *shown.renderer;
    // Tracks first, then dots in the same second-minute-hour order, the sun last, so it draws
    // above everything.
    const auto& layers = r.testing().clockLayer.sublayers();
    ASSERT_EQ(layers.size(), 7u);
    EXPECT_EQ(layers[0].get(), &r.testing().secondTrack);
    EXPECT_EQ(layers[1].get(), &r.testing().minuteTrack);
    EXPECT_EQ(layers[2].get(), &r.testing().hourTrack);
    EXPECT_EQ(layers[3].get(), &r.testing().secondDot);
    EXPECT_EQ(layers[4].get(), &r.testing().minuteDot);
    EXPECT_EQ(layers[5].get(), &r.testing().hourDot);
    EXPECT_EQ(layers[6].get(), &r.testing().centerSun);
}

// Bearings use every fraction: 00:00 and 12:00 both give 0, 0:15 puts the hour dot at 15 × 0.5 =
// 7.5°, and 15:30:45.5 gives hour 90 + 30.7583 × 0.5 = 105.379 and minute 30.7583 × 6 = 184.55.
TEST(BrimseyRenderer, DotsCircleClockwiseFromTheTop) {
    const struct {
        kit::Date at;
        double hour, minute, second;  // degrees clockwise from twelve o'clock
    } cases[] = {
        {FixedClocks::utc(0, 0, 0), 0, 0, 0},
        {FixedClocks::utc(12, 0, 0), 0, 0, 0},
        {FixedClocks::utc(3, 0, 0), 90, 0, 0},
        // A quarter past: the minute dot at the right, the hour dot 1/48 of a turn on.
        {FixedClocks::utc(0, 15, 0), 7.5, 90, 0},
        {FixedClocks::utc(15, 30, 45, 500'000'000), 105.37916666666666, 184.55, 273},
        {FixedClocks::utc(23, 59, 59, 999'000'000), 359.99999166666666, 359.9999, 359.994},
    };
    for (const auto& c : cases) {
        Shown shown(c.at, {1000, 800});
        const BrimseyRenderer& r = *shown.renderer;
        const struct {
            const kit::Layer& dot;
            double radius, degrees;
        } dots[] = {{r.testing().hourDot, r.testing().hourRadius, c.hour},
                    {r.testing().minuteDot, r.testing().minuteRadius, c.minute},
                    {r.testing().secondDot, r.testing().secondRadius, c.second}};
        for (const auto& d : dots) {
            const kit::Point p = d.dot.position();
            // Every dot must sit on its own track radius.
            EXPECT_NEAR(distance(p, r.testing().center), d.radius, 1e-9) << d.degrees;
            const double b = bearing(p, r.testing().center);
            // remainder folds the difference into ±180, so a bearing of 0.0000x still matches
            // 359.99999.
            EXPECT_NEAR(std::remainder(b - d.degrees, 360), 0, 1e-6) << c.hour << " " << d.degrees;
        }
    }
}

// Six degrees a second, a tenth of a degree per 60 Hz frame: no jumps at the
// whole seconds.
TEST(BrimseyRenderer, SecondDotMovesEveryFrame) {
    // Starting at 10:08:41.9 the second dot is at 41.9 × 6 = 251.4°, and the twelve frames cross
    // into second 42.
    Shown shown(FixedClocks::utc(10, 8, 41, 900'000'000), {400, 400});
    const BrimseyRenderer& r = *shown.renderer;
    double previous = bearing(r.testing().secondDot.position(), r.testing().center);
    EXPECT_NEAR(previous, 41.9 * 6, 1e-6);
    for (int i = 1; i <= 12; ++i) {
        // Frame i falls i/60 s after the start, so each step covers 1/60 s, which is 0.1° of the
        // second dot.
        shown.frameAfter(i / 60.0);
        const double now = bearing(r.testing().secondDot.position(), r.testing().center);
        // Dates carry nanoseconds to about a tenth of a microsecond.
        EXPECT_NEAR(now - previous, 0.1, 1e-5) << i;
        previous = now;
    }
}

// 15:00 shows the day theme and 03:00 the night; in both, tracks stroke in ink at alpha 48/255 and
// every disc is filled with the plain ink.
TEST(BrimseyRenderer, PaintsTheInkOfTheHourWithFaintTracks) {
    const struct {
        int hour;
        Theme theme;
    } cases[] = {{15, Theme::day}, {3, Theme::night}};
    for (const auto& c : cases) {
        Shown shown(FixedClocks::utc(c.hour, 0, 0), {400, 400});
        const BrimseyRenderer& r = *shown.renderer;
        const kit::Color ink = c.theme.foreground().cgColor();
        const kit::Color background = c.theme.background().cgColor();
        for (const auto& track : {&r.testing().secondTrack, &r.testing().minuteTrack, &r.testing().hourTrack})
            EXPECT_EQ(track->strokeColor(), ink.withAlpha(48.0 / 255)) << c.hour;
        for (const auto& disc :
             {&r.testing().secondDot, &r.testing().minuteDot, &r.testing().hourDot, &r.testing().centerSun})
            EXPECT_EQ(disc->backgroundColor(), ink) << c.hour;

        // At three o'clock the hour dot sits at the right of the hour track,
        // 160 points from the centre; nothing is at the left there.
        const kit::Image image = shown.host->snapshot(kit::RenderMode::model());
        // In a 400×400 view the centre is at (200,200); image rows count from the top, so the
        // minute dot (radius 105.6) is read at y = 94 and the second dot (52.8) at y = 147, both
        // straight up at the hour.
        EXPECT_TRUE(near(image.pixel(2, 2), background)) << c.hour;
        EXPECT_TRUE(near(image.pixel(200 + 160, 200), ink)) << c.hour;
        EXPECT_TRUE(near(image.pixel(200, 200), ink)) << c.hour << " sun";
        EXPECT_TRUE(near(image.pixel(200, 200 - 106), ink)) << c.hour << " minute dot";
        EXPECT_TRUE(near(image.pixel(200, 200 - 53), ink)) << c.hour << " second dot";
        // The hour track at its left: a faint line, ink at 48/255 over the
        // background at most (the line straddles two pixel columns).
        const double faint = std::fabs(image.pixel(200 - 160, 200 + 1).red - background.red);
        EXPECT_GT(faint, 0.03) << c.hour;
        EXPECT_LT(faint, std::fabs(ink.red - background.red) * 48 / 255 + 0.01) << c.hour;
    }
}

// The checks below take the flip at media time 101, one second after this start of 100.
TEST(BrimseyRenderer, ThemeFlipFadesBackgroundAndInkOverHalfASecond) {
    // The first frame, a second before 18:00, is by day (and fades the first
    // colours in); the one a second later turns the theme.
    Shown shown(FixedClocks::utc(17, 59, 59), {400, 400}, 1.0, 100);
    const BrimseyRenderer& r = *shown.renderer;
    const kit::Color dayInk = Theme(Theme::day).foreground().cgColor();
    const kit::Color nightInk = Theme(Theme::night).foreground().cgColor();
    // The first frame shows the day ink at once, with no fade from an earlier colour.
    EXPECT_EQ(r.testing().hourDot.backgroundColor(), dayInk);
    shown.frameAfter(0.5);
    // Half a second on, the theme is still day.
    EXPECT_EQ(r.currentTheme(), Theme::day);

    shown.frameAfter(1);
    const double flip = 101;
    // At the flip, model colours are already night; only the presented colours animate.
    EXPECT_EQ(r.testing().hourDot.backgroundColor(), nightInk);
    EXPECT_EQ(r.testing().hourTrack.strokeColor(), nightInk.withAlpha(48.0 / 255));
    EXPECT_EQ(r.layer()->backgroundColor(), Theme(Theme::night).background().cgColor());
    // The fade runs for half a second: still animating at 0.49 s, done at 0.5 s; a quarter second
    // in is half the duration, so the presented red is the day red moved toward night by the
    // shared timing curve's value at 0.5.
    const double halfway = DisplayLinkView::themeFadeTiming().valueAt(0.5);
    for (const kit::Layer* layer : {&r.testing().hourDot, &r.testing().centerSun, r.layer().get()}) {
        EXPECT_TRUE(layer->isAnimating(kit::LayerProperty::backgroundColor, flip + 0.49));
        EXPECT_FALSE(layer->isAnimating(kit::LayerProperty::backgroundColor, flip + 0.5));
    }
    const kit::Color mid =
        *r.testing().hourDot.presentedColor(kit::LayerProperty::backgroundColor, flip + 0.25);
    EXPECT_NEAR(mid.red, dayInk.red + (nightInk.red - dayInk.red) * halfway, 1e-6);
    const kit::Color track =
        *r.testing().hourTrack.presentedColor(kit::LayerProperty::strokeColor, flip + 0.25);
    // The fade blends only colour; the track's alpha stays at 48/255 throughout.
    EXPECT_NEAR(track.alpha, 48.0 / 255, 1e-9);
}
