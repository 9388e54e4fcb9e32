/*
 * Tests OffscreenPreview, which lays a renderer out at a fixed height of 800 points in the
 * preview's aspect, draws it at the preview's pixel size into a target layer, and paces refreshes
 * by how fast a pixel of the dial can change. The sizing functions are checked against tables of
 * edge cases. The other tests drive real renderers through fit, primeTheme, tick and show on a
 * FixedClocks provider, then inspect the target layer. show returns whether it put a new image
 * into the target, so calling it again without a tick or a size change returns false.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kit/graphics/BitmapContext.h"
#include "kit/layers/Render.h"
#include "rendering/OffscreenPreview.h"
#include "rendering/renderers/QuorletRenderer.h"
#include "rendering/renderers/SkellanRenderer.h"
#include "rendering/renderers/TarrowbyRenderer.h"
#include "tests/rendering/RendererFixture.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;

// The layout is always 800 tall, with a width that follows the preview's aspect and is rounded up:
// 300x200 gives 1200, 200x150 gives 1066.7, so 1067. Zero, NaN or zero-height previews fall back
// to the 16:9 width of 1423. Extreme aspects are clamped to between 1 and 6400 points wide, which
// is eight times the height.
TEST(OffscreenPreview, LaysOutAtTheCanonicalHeightInThePreviewsAspect) {
    const struct {
        kit::Size preview;
        kit::Size layout;
    } cases[] = {
        {{320, 180}, {1423, 800}},  // ceil(800 x 16 / 9)
        {{300, 200}, {1200, 800}}, {{200, 150}, {1067, 800}},  {{150, 200}, {600, 800}},
        {{0, 0}, {1423, 800}},     {{320, 0}, {1423, 800}},    {{NAN, 180}, {1423, 800}},
        {{1, 1000}, {1, 800}},     {{10000, 10}, {6400, 800}},  // a sliver is stretched, not laid out wider
    };
    for (const auto& c : cases)
        EXPECT_EQ(OffscreenPreview::layoutSize(c.preview), c.layout)
            << c.preview.width << "x" << c.preview.height;

    // A change of half a point or less is tolerated: 1200.5 keeps the frame, while 1200.6 or 799.4
    // forces a reframe. A NaN current width counts as a change.
    EXPECT_FALSE(OffscreenPreview::needsReframe({1200, 800}, {1200.5, 800}));
    EXPECT_TRUE(OffscreenPreview::needsReframe({1200, 800}, {1200.6, 800}));
    EXPECT_TRUE(OffscreenPreview::needsReframe({1200, 800}, {1200, 799.4}));
    EXPECT_TRUE(OffscreenPreview::needsReframe({NAN, 800}, {1200, 800}));
}

// Each side is the preview size times the scale, rounded to the nearest pixel (200.25 gives 200,
// 150.5 gives 151) and never below 1. A NaN scale is treated as 1.
TEST(OffscreenPreview, DrawsAtThePreviewsPixelSize) {
    const struct {
        kit::Size preview;
        double scale;
        kit::Size pixels;
    } cases[] = {
        {{320, 180}, 1, {320, 180}}, {{320, 180}, 2, {640, 360}},   {{200.25, 150.5}, 1, {200, 151}},
        {{0, 0}, 2, {1, 1}},         {{320, 180}, NAN, {320, 180}}, {{0.2, 0.4}, 1, {1, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OffscreenPreview::pixelSize(c.preview, c.scale), c.pixels)
            << c.preview.width << "x" << c.preview.height << "@" << c.scale;
}

// The interval is the time a seconds-hand tip takes to cross one pixel, which is 60 s divided by
// the circumference in pixels. The radius is 0.4 of the short side times the scale: 150 gives 60,
// 150 at scale 2 gives 120, and 1080 gives 432. The result is clamped to between 1/60 s and 1 s.
TEST(OffscreenPreview, RefreshesAsOftenAsItsPixelsCanShowAChange) {
    const struct {
        kit::Size preview;
        double scale;
        double interval;
    } cases[] = {
        // A seconds hand's tip at the rim of a 120-pixel dial moves a pixel in 0.16 s.
        {{200, 150}, 1, 60 / (2 * std::numbers::pi * 60)},
        {{150, 200}, 1, 60 / (2 * std::numbers::pi * 60)},
        {{200, 150}, 2, 60 / (2 * std::numbers::pi * 120)},
        {{1920, 1080}, 1, 60 / (2 * std::numbers::pi * 432)},
        {{8000, 8000}, 2, 1.0 / 60},  // never faster than the display
        {{0, 0}, 1, 1},               // never slower than once a second
    };
    for (const auto& c : cases)
        EXPECT_NEAR(OffscreenPreview::refreshInterval(c.preview, c.scale), c.interval, 1e-12)
            << c.preview.width << "x" << c.preview.height << "@" << c.scale;
}

namespace {

// Mean absolute difference of the colour channels of two same-sized images.
double meanDifference(const kit::Image& a, const kit::Image& b) {
    // Sums red, green and blue differences over every pixel of a and reads b at the same
    // coordinates. It is divided by three values per pixel, so identical images give 0 and the
    // result is on the 0 to 1 channel scale.
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const kit::Color p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(p.red - q.red) + std::abs(p.green - q.green) + std::abs(p.blue - q.blue);
        }
    return sum / (3.0 * a.width() * a.height());
}

}  // namespace

// Showing a 320x180 preview lays the renderer out at 1423x800, the layoutSize of 16:9. The image
// it produces should match that layout rendered in full and scaled down with high-quality
// interpolation.
TEST(OffscreenPreview, ShowsTheSamePictureWithAFractionOfThePixels) {
    FixedClocks clocks;
    clocks.media = 50;
    auto renderer = std::make_shared<QuorletRenderer>(clocks.provider(FixedClocks::utc(10, 8, 42), 50));
    OffscreenPreview preview(renderer);
    preview.fit({320, 180}, 1);
    preview.primeTheme(Theme::day);
    preview.tick();
    auto target = kit::Layer::make();
    ASSERT_TRUE(preview.show(*target, {320, 180}, 1));
    EXPECT_EQ(renderer->frame(), kit::Rect(0, 0, 1423, 800));
    // After show, the renderer is left without a superview.
    EXPECT_EQ(renderer->superview(), nullptr);
    ASSERT_TRUE(target->contents().has_value());
    const kit::Image small = *target->contents();
    EXPECT_EQ(small.width(), 320);
    EXPECT_EQ(small.height(), 180);
    EXPECT_EQ(target->contentsScale(), 1);

    // The canonical layout drawn in full and then scaled down, as before.
    kit::BitmapContext full(renderer->bounds().size, 1.0);
    kit::render(*renderer->layer(), full, kit::RenderMode::model());
    kit::BitmapContext scaled({320, 180}, 1.0);
    scaled.setInterpolationQuality(kit::InterpolationQuality::high);
    scaled.drawImage(full.makeImage(), kit::Rect(0, 0, 320, 180));
    // Allows an average error of 0.02 per channel for resampling differences between the two
    // routes.
    EXPECT_LT(meanDifference(small, scaled.makeImage()), 0.02);
    const kit::Color corner = small.pixel(2, 2);
    EXPECT_NEAR(corner.red, 241.0 / 255, 0.01) << "the day's background";
}

// Comparing impl pointers tells whether the target's image object was replaced, not just whether
// its pixels are equal.
TEST(OffscreenPreview, DrawsOnlyWhenThePictureCanHaveChanged) {
    FixedClocks clocks;
    clocks.media = 50;
    auto renderer = std::make_shared<TarrowbyRenderer>(clocks.provider(FixedClocks::utc(10, 8, 42), 50),
                                                       TarrowbyBlock::defaultBlock);
    OffscreenPreview preview(renderer);
    auto target = kit::Layer::make();
    preview.tick();
    ASSERT_TRUE(preview.show(*target, {200, 150}, 1));
    const kit::Image first = *target->contents();
    EXPECT_FALSE(preview.show(*target, {200, 150}, 1)) << "nothing changed";
    EXPECT_EQ(target->contents()->impl(), first.impl());

    // A later frame turns the second hand.
    clocks.media += 0.5;
    preview.tick();
    EXPECT_TRUE(preview.show(*target, {200, 150}, 1));
    EXPECT_NE(target->contents()->impl(), first.impl());

    // A new size is a new picture even when the clock stands still.
    EXPECT_TRUE(preview.show(*target, {200, 150}, 2));
    EXPECT_EQ(target->contents()->width(), 400);
    EXPECT_EQ(target->contentsScale(), 2);
}

// SkellanRenderer paints into its own layer's backing store. Its window's backing scale is set so
// that the 800-point layout fills exactly the preview's 150 pixels: 150 / 800.
TEST(OffscreenPreview, DrawStyleClocksPaintAtThePreviewsResolution) {
    FixedClocks clocks;
    clocks.media = 50;
    auto renderer = std::make_shared<SkellanRenderer>(clocks.provider(FixedClocks::utc(21, 8, 42), 50));
    OffscreenPreview preview(renderer);
    preview.primeTheme(Theme::night);
    preview.tick();
    auto target = kit::Layer::make();
    ASSERT_TRUE(preview.show(*target, {200, 150}, 1));
    // Its backing store, not the 1600 pixels a window-less view would paint.
    ASSERT_TRUE(renderer->layer()->contents().has_value());
    EXPECT_EQ(renderer->layer()->contents()->height(), 150);
    EXPECT_NEAR(target->contents()->pixel(2, 2).red, 10.0 / 255, 0.01) << "the night's background";
    EXPECT_EQ(renderer->window()->backingScaleFactor(), 150.0 / 800);
}

// fit at 300x200 gives a 1200x800 layout. At 600x400 the aspect is the same, so only the backing
// scale changes (400 / 800 = 0.5) and no relayout is requested. A square preview then reframes to
// 800x800.
TEST(OffscreenPreview, AReframeFollowsTheAspectOnly) {
    FixedClocks clocks;
    auto renderer = std::make_shared<QuorletRenderer>(clocks.provider(FixedClocks::utc(10, 8, 42)));
    OffscreenPreview preview(renderer);
    preview.fit({300, 200}, 1);
    EXPECT_EQ(renderer->frame().size, (kit::Size{1200, 800}));
    renderer->layoutIfNeeded();
    preview.fit({600, 400}, 1);
    EXPECT_FALSE(renderer->needsLayout()) << "the same aspect keeps the layout";
    EXPECT_EQ(renderer->window()->backingScaleFactor(), 0.5);
    preview.fit({400, 400}, 1);
    EXPECT_EQ(renderer->frame().size, (kit::Size{800, 800}));
}
