#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "RendererFixture.h"
#include "faces/VelmarchFace.h"
#include "kit/foundation/Calendar.h"
#include "kit/graphics/BitmapContext.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/renderers/VelmarchRenderer.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;
using tindrel::testing::kFrame;

namespace {

constexpr double kLevel = 1.0 / 255;

using Shown = tindrel::testing::ShownRunning<tindrel::testing::DrawCounting<VelmarchRenderer>>;

// The grey under the point (x, y) of the view, y up, at scale 1.
double grey(const kit::Image& image, double x, double y) {
    return image.pixel(int(std::floor(x)), image.height() - 1 - int(std::floor(y))).red;
}

bool inkedWithin(const kit::Image& image, double x0, double y0, double x1, double y1) {
    for (double y = y0; y < y1; y += 1)
        for (double x = x0; x < x1; x += 1)
            if (grey(image, x, y) < Theme(Theme::day).background().red - 0.3) return true;
    return false;
}

double distance(kit::Point a, kit::Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

TEST(VelmarchRenderer, PlotsTheTimeInAThousandByEightHundredView) {
    Shown shown(FixedClocks::utc(12, 30, 0), {1000, 800});
    const VelmarchFace::Plot plot = shown.renderer->testing().plot;
    EXPECT_EQ(plot.square, kit::Rect(180, 80, 640, 640));
    EXPECT_EQ(plot.unit, 1);
    ASSERT_EQ(shown.renderer->testing().trail.size(), 1u);
    const kit::Point point = shown.renderer->testing().trail.back();
    EXPECT_NEAR(point.x, 180 + 12.5 / 24 * 640, 1e-6);
    EXPECT_NEAR(point.y, 400, 1e-6);

    const kit::Image image = shown.picture();
    const double background = Theme(Theme::day).background().red, ink = Theme(Theme::day).foreground().red;
    EXPECT_NEAR(grey(image, 2, 2), background, kLevel);
    EXPECT_NEAR(grey(image, point.x, point.y), ink, kLevel);
    EXPECT_NEAR(grey(image, point.x + 5, point.y), ink, kLevel);  // 12 points across
    EXPECT_NEAR(grey(image, 179.5, 500), ink, kLevel);            // the minute axis, 2 points wide
    EXPECT_NEAR(grey(image, 177.5, 500), background, kLevel);
    // "24" centred on x = 820 below y = 70; the readout with its seconds right of the point.
    EXPECT_TRUE(inkedWithin(image, 810, 54, 830, 70));
    EXPECT_FALSE(inkedWithin(image, 832, 54, 850, 70));
    EXPECT_TRUE(inkedWithin(image, point.x + 14, 392, point.x + 14 + 20, 408));
    EXPECT_TRUE(inkedWithin(image, point.x + 14 + 58, 392, point.x + 14 + 72, 408));
}

TEST(VelmarchRenderer, PositionsAtFixtureTimes) {
    const struct {
        kit::Date date;
        kit::Point expected;
    } cases[] = {
        {FixedClocks::utc(0, 0, 0), {180, 80}},
        {FixedClocks::utc(12, 30, 0), {180 + 12.5 / 24 * 640, 400}},
        {FixedClocks::utc(18, 45, 0), {180 + 18.75 / 24 * 640, 80 + 0.75 * 640}},
        {FixedClocks::utc(23, 59, 59), {180 + (24 - 1 / 3600.0) / 24 * 640, 720 - 640 / 3600.0}},
    };
    for (const auto& c : cases) {
        Shown shown(c.date, {1000, 800});
        const kit::Point point = shown.renderer->testing().trail.back();
        EXPECT_NEAR(point.x, c.expected.x, 1e-6);
        EXPECT_NEAR(point.y, c.expected.y, 1e-6);
    }
}

// One point a tick, the last 120 kept, oldest first.
TEST(VelmarchRenderer, TrailKeepsTheLastHundredAndTwentyTicks) {
    const kit::Date start = FixedClocks::utc(10, 8, 42);
    Shown shown(start, {1000, 800});
    for (int i = 1; i <= 200; ++i) {
        shown.frameAfter(i * kFrame);
        ASSERT_EQ(shown.renderer->testing().trail.size(), std::min<std::size_t>(i + 1, 120)) << i;
    }
    const VelmarchFace::Plot plot = shown.renderer->testing().plot;
    const auto& trail = shown.renderer->testing().trail;
    const kit::Point oldest = VelmarchFace::position(start.adding(81 * kFrame), plot);
    const kit::Point newest = VelmarchFace::position(start.adding(200 * kFrame), plot);
    EXPECT_NEAR(distance(trail.front(), oldest), 0, 1e-6);
    EXPECT_NEAR(distance(trail.back(), newest), 0, 1e-6);
}

// Across the turn of the hour the trail's older points stay at the plot's
// top edge while the point starts again at the bottom, straight below.
TEST(VelmarchRenderer, TrailCrossesTheHourToTheTop) {
    Shown shown(FixedClocks::utc(9, 59, 59), {1000, 800});
    for (int i = 1; i <= 90; ++i) shown.frameAfter(i * kFrame);
    const auto& trail = shown.renderer->testing().trail;
    ASSERT_EQ(trail.size(), 91u);
    EXPECT_NEAR(trail.front().y, 720 - 640 / 3600.0, 1e-6);
    EXPECT_NEAR(trail.back().y, 80 + 640 * 0.5 / 3600, 1e-6);
    // A second and a half moves the point 0.011 points along.
    EXPECT_NEAR(trail.front().x, trail.back().x, 0.02);

    const kit::Image image = shown.picture();
    const double background = Theme(Theme::day).background().red;
    // The youngest points below the hour are half a second old: darker than
    // the faint grid line along the top edge.
    EXPECT_LT(grey(image, trail.front().x, 719.5), background - 0.1);
}

TEST(VelmarchRenderer, FirstThemeIsTakenAtOnceLaterOnesFadeWithASmoothstep) {
    // The frame a quarter second in reads 18:00:00.0 and turns the theme.
    Shown shown(FixedClocks::utc(17, 59, 59, 750'000'000), {300, 200});
    const Theme day = Theme::day, night = Theme::night;
    const VelmarchRenderer::Greys seeded = shown.renderer->testing().blendedTheme;
    EXPECT_EQ(seeded.background, day.background());
    EXPECT_EQ(seeded.foreground, day.foreground());

    const struct {
        double after, progress;
    } frames[] = {
        {0.25, 0}, {0.25 + 0.125, 0.15625}, {0.25 + 0.25, 0.5}, {0.25 + 0.375, 0.84375}, {0.25 + 0.5, 1},
        {3, 1},
    };
    for (const auto& f : frames) {
        shown.frameAfter(f.after);
        const VelmarchRenderer::Greys greys = shown.renderer->testing().blendedTheme;
        const double background = tindrel::testing::fadedGrey(&Theme::background, f.progress);
        const double ink = tindrel::testing::fadedGrey(&Theme::foreground, f.progress);
        EXPECT_NEAR(greys.background.red, background, 1e-12) << f.after;
        EXPECT_NEAR(greys.foreground.red, ink, 1e-12) << f.after;
        EXPECT_NEAR(grey(shown.picture(), 1, 1), background, kLevel) << f.after;
        // Underneath, the view's own background fades alongside.
        const bool fading = f.progress < 1;
        EXPECT_EQ(
            shown.renderer->layer()->isAnimating(kit::LayerProperty::backgroundColor, shown.clocks.media),
            fading)
            << f.after;
    }
    EXPECT_EQ(shown.renderer->layer()->backgroundColor(), night.background().cgColor());
}

TEST(VelmarchRenderer, RedrawsEveryFrame) {
    Shown shown(FixedClocks::utc(10, 8, 42), {400, 300});
    EXPECT_EQ(shown.renderer->draws, 1);
    for (int i = 1; i <= 5; ++i) {
        shown.frameAfter(i * kFrame);
        EXPECT_EQ(shown.renderer->draws, 1 + i);
    }
}

// A frame redraws only the point, its trail and the readout: the corner far
// from them is drawn again only in whole frames, which a fade of the greys
// takes; a point at the foot of the plot is redrawn beside the hour labels.
// After seconds of frames, across such a fade and the hour's turn, the
// picture is exactly a whole redraw of the moment.
TEST(VelmarchRenderer, FramesRedrawAroundThePointAndEqualAWholeRedraw) {
    const struct {
        kit::Date at;
        bool keepsTheCorner;
    } cases[] = {
        {FixedClocks::utc(10, 30, 58), true},
        // Night falls a second in, as the point goes to the foot of the plot.
        {FixedClocks::utc(17, 59, 59), false},
    };
    for (const auto& c : cases) {
        Shown shown(c.at, {500, 400});
        shown.host->drawFrame(shown.clocks.media);
        const kit::PixelRect corner{0, 0, 20, 20};  // top left, rows from the top
        for (int i = 1; i <= 180; ++i) {
            shown.frameAfter(i * kFrame);
            const bool whole = shown.host->drawFrame(shown.clocks.media).intersects(corner);
            // The first frame after a whole one still shows all of it.
            if (c.keepsTheCorner && i > 1) {
                ASSERT_FALSE(whole) << "frame " << i;
            }
        }
        const kit::Image kept = shown.picture();
        EXPECT_EQ(tindrel::testing::firstDifferingPixel(kept, shown.redrawnWhole()), "")
            << c.at.secondsSince1970;
    }
}

// Most of the trail lies under the point and is left out: only where that
// leaves every pixel as drawing the dot first would. Dots at many distances,
// sizes and sub-pixel places, at both scales, drawn and left out.
TEST(VelmarchRenderer, TrailDotsLeftOutUnderThePointChangeNoPixel) {
    const kit::Color paper = Theme(Theme::day).background().cgColor();
    const kit::Color ink = Theme(Theme::day).foreground().cgColor();
    const double pointRadius = VelmarchFace::pointRadius;
    int hidden = 0, shown = 0;
    for (const double scale : {1.0, 2.0})
        for (const double offset : {0.0, 0.13, 0.5, 0.77})
            for (const double distance : {0.0, 0.1, 0.25, 0.45, 0.8, 1.5, 3.0})
                for (const double turn : {0.0, 0.65, 1.5708, 3.5})
                    for (const double share : {0.0, 0.5, 0.75, 0.99}) {
                        const kit::Point point{10 + offset, 10 + offset * 0.6};
                        const kit::Point dot{point.x + distance * std::cos(turn),
                                             point.y + distance * std::sin(turn)};
                        kit::BitmapContext probe({1, 1}, scale);
                        if (!VelmarchRenderer::isHiddenByPoint(dot, VelmarchFace::trailDotRadius(share),
                                                               point, pointRadius, probe.ctm())) {
                            ++shown;
                            continue;
                        }
                        ++hidden;
                        const auto draw = [&](bool withDot) {
                            kit::BitmapContext bitmap({20, 20}, scale);
                            bitmap.setFillColor(paper);
                            bitmap.fillRect(kit::Rect(0, 0, 20, 20));
                            if (withDot) VelmarchFace::fillTrailDot(bitmap, dot, share, 1, ink);
                            VelmarchFace::fillDot(bitmap, point, pointRadius, ink);
                            return bitmap.makeImage();
                        };
                        ASSERT_EQ(tindrel::testing::firstDifferingPixel(draw(true), draw(false)), "")
                            << "scale " << scale << ", offset " << offset << ", distance " << distance
                            << ", turn " << turn << ", share " << share;
                    }
    // Both ways are taken: the newest dots, close to the point, are left
    // out; a dot a few points off is drawn.
    EXPECT_GT(hidden, 100);
    EXPECT_GT(shown, 100);
    const kit::AffineTransform atScaleOne = kit::BitmapContext({1, 1}, 1).ctm();
    EXPECT_TRUE(VelmarchRenderer::isHiddenByPoint({100.05, 100}, 3.9, {100, 100}, pointRadius, atScaleOne));
    EXPECT_FALSE(VelmarchRenderer::isHiddenByPoint({101, 100}, 3.9, {100, 100}, pointRadius, atScaleOne));
    EXPECT_FALSE(VelmarchRenderer::isHiddenByPoint({100, 100}, 2, {100, 100}, pointRadius,
                                                   kit::AffineTransform::scaling(1, 3)));
}

// The trail keeps view coordinates: after a resize the older points stay
// where they were until they age out, and new ones land on the new plot.
TEST(VelmarchRenderer, ResizeKeepsOlderTrailPoints) {
    Shown shown(FixedClocks::utc(12, 30, 0), {1000, 800});
    shown.frameAfter(kFrame);
    const kit::Point before = shown.renderer->testing().trail.front();
    shown.host->setContentSize({500, 400});
    shown.frameAfter(2 * kFrame);
    const auto& trail = shown.renderer->testing().trail;
    ASSERT_EQ(trail.size(), 3u);
    EXPECT_EQ(trail.front(), before);
    EXPECT_NEAR(trail.back().x, 90 + (12.5 + 2 * kFrame / 3600) / 24 * 320, 1e-6);
    EXPECT_EQ(shown.renderer->testing().plot.square, kit::Rect(90, 40, 320, 320));
}

TEST(VelmarchRenderer, ZeroAndTinyViews) {
    Shown empty(FixedClocks::utc(10, 8, 42), {0, 0});
    empty.frameAfter(kFrame);
    EXPECT_EQ(empty.renderer->draws, 0);
    for (const kit::Size size : {kit::Size{1, 1}, kit::Size{3, 200}}) {
        Shown tiny(FixedClocks::utc(10, 8, 42), size);
        tiny.frameAfter(kFrame);
        EXPECT_EQ(tiny.renderer->draws, 2);
        EXPECT_EQ(tiny.picture().width(), int(size.width));
    }
}

// Just before midnight the point stands at the plot's top right corner: the
// readout goes to its left rather than off the view, and on a small view the
// 12-point labels that cannot fit are left out. On every shape the readout is
// there, and nothing but the background reaches the outermost pixels.
TEST(VelmarchRenderer, ReadoutAndLabelsKeepInsideTheViewJustBeforeMidnight) {
    for (const kit::Size size : {kit::Size{800, 800}, {600, 1000}, {1920, 1080}, {200, 150}})
        for (const double scale : {1.0, 2.0}) {
            Shown shown(FixedClocks::utc(23, 59, 59), size, scale);
            const kit::Image picture = shown.picture();
            const double background = Theme(Theme::night).background().red;
            const int w = picture.width(), h = picture.height();
            int inkedEdgePixels = 0;
            for (int x = 0; x < w; ++x)
                for (const int y : {0, h - 1})
                    inkedEdgePixels += std::fabs(picture.pixel(x, y).red - background) > kLevel;
            for (int y = 0; y < h; ++y)
                for (const int x : {0, w - 1})
                    inkedEdgePixels += std::fabs(picture.pixel(x, y).red - background) > kLevel;
            EXPECT_EQ(inkedEdgePixels, 0) << size.width << "x" << size.height << " at scale " << scale;

            // The readout's digits, bright on the night's dark ground, on the
            // point's row within the plot or right of it, clear of the point.
            const kit::Rect square = shown.renderer->testing().plot.square;
            const kit::Point point = shown.renderer->testing().trail.back();
            bool readout = false;
            for (int px = int(std::ceil((square.minX() + 4) * scale)); px < w && !readout; ++px)
                for (int py = int((point.y - 3) * scale); py < int((point.y + 3) * scale) && !readout; ++py)
                    readout = std::fabs(px / scale - point.x) > 7 &&
                              picture.pixel(px, h - 1 - py).red > background + 0.5;
            EXPECT_TRUE(readout) << size.width << "x" << size.height << " at scale " << scale;
        }
}

// Left of the plot and below it, ten points out, lie the axis labels and
// nothing else: whatever the time, the view there is as it is when the
// readout stands in the middle of the plot. Small views used to get the
// readout, pushed left of the point late in the day, over the minute labels.
TEST(VelmarchRenderer, ReadoutNeverReachesTheAxisLabels) {
    const kit::Date times[] = {
        FixedClocks::utc(0, 0, 0),   FixedClocks::utc(0, 0, 59),  FixedClocks::utc(0, 30, 0),
        FixedClocks::utc(0, 59, 59), FixedClocks::utc(12, 0, 0),  FixedClocks::utc(12, 59, 59),
        FixedClocks::utc(13, 30, 0), FixedClocks::utc(13, 48, 0), FixedClocks::utc(14, 40, 0),
        FixedClocks::utc(16, 0, 0),  FixedClocks::utc(20, 0, 0),  FixedClocks::utc(23, 0, 0),
        FixedClocks::utc(23, 30, 0), FixedClocks::utc(23, 59, 0), FixedClocks::utc(23, 59, 59),
    };
    for (const kit::Size size : {kit::Size{200, 150}, {320, 240}, {800, 800}})
        for (const double scale : {1.0, 2.0}) {
            // Of the day and of the night, each with the readout in the plot's middle.
            const kit::Image day = Shown(FixedClocks::utc(8, 30, 0), size, scale).picture();
            const kit::Image night = Shown(FixedClocks::utc(4, 30, 0), size, scale).picture();
            for (const kit::Date date : times) {
                Shown shown(date, size, scale);
                const int hour = kit::Calendar::current().hour(date);
                const kit::Image& reference = hour >= 6 && hour < 18 ? day : night;
                const kit::Image picture = shown.picture();
                const kit::Rect square = shown.renderer->testing().plot.square;
                const int w = picture.width(), h = picture.height();
                int differing = 0;
                for (int py = 0; py < h; ++py)
                    for (int px = 0; px < w; ++px) {
                        const double x = (px + 1) / scale, y = (h - py) / scale;
                        const bool band = x <= square.minX() - 10 || y <= square.minY() - 10;
                        differing += band && !(picture.pixel(px, py) == reference.pixel(px, py));
                    }
                EXPECT_EQ(differing, 0) << size.width << "x" << size.height << " at scale " << scale << ", "
                                        << VelmarchFace::readout(date, true);
            }
        }
}
